/*
 * Swaps Qt's message handler in one of two ways. For the command line, QuietHandler stays
 * installed and drops one kind of warning. For the window, StartHandler queues messages in held
 * until Started() reinstalls the handler saved in before and replays them in order. Both variables
 * belong to the whole process, so a run takes one way only.
 */
#include "app/platformstart.h"

#include "app/clitexts.h"
#include "app/say.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

QtMessageHandler before = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext &context,
                  const QString &message) {
  if (type == QtWarningMsg &&
      message.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set"))
    return;
  before(type, context, message);
}

// Owns copies of the context's strings, which need not outlive the handler's call.
struct Held {
  QtMsgType type;
  QByteArray category, file, function;
  int line;
  QString message;
};
// Qt may speak from a thread of its own while it starts (D-Bus).
std::mutex heldLock;
QList<Held> held;

// The variables that name the display the window was to open on, with
// their values, or that none does.
QString NoDisplayText() {
  QStringList named;
  // A variable set but empty counts as unset; DISPLAY=:1 alone gives "DISPLAY=:1" in the message.
  for (const char *name : {"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM"})
    if (const char *value = std::getenv(name); value && *value)
      named.append(QString::fromLatin1(name) + '=' +
                   QString::fromLocal8Bit(value));
  return QString::fromUtf8(clitext::kNoDisplay)
      .arg(named.isEmpty() ? QString::fromUtf8(clitext::kNoDisplayNamed)
                           : QString::fromUtf8(clitext::kDisplayFailed)
                                 .arg(named.join(", ")));
}

void StartHandler(QtMsgType type, const QMessageLogContext &context,
                  const QString &message) {
  if (type == QtFatalMsg) {
    // No platform could start: Qt would abort now.
    Say(NoDisplayText());
    Say(QString::fromUtf8(clitext::kCommandLineNeedsNoDisplay));
    // Ends without destructors, so the messages held so far are dropped.
    std::_Exit(1);
  }
  const std::lock_guard lock(heldLock);
  held.append({type, context.category, context.file, context.function,
               context.line, message});
}

} // namespace

void QuietenRuntimeFolderWarning() {
  before = qInstallMessageHandler(QuietHandler);
}

bool PlatformStart::DisplayNamed() {
  for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
    if (const char *value = std::getenv(name); value && *value)
      return true;
  Say(NoDisplayText());
  Say(QString::fromUtf8(clitext::kCommandLineNeedsNoDisplay));
  return false;
}

PlatformStart::PlatformStart() {
  before = qInstallMessageHandler(StartHandler);
}

PlatformStart::~PlatformStart() { Started(); }

void PlatformStart::Started() {
  // The destructor calls this again after an explicit call; the null then makes it do nothing.
  if (before == nullptr)
    return;
  // Reinstalled before locking: a message raised during the replay would otherwise enter
  // StartHandler and block on heldLock.
  qInstallMessageHandler(before);
  const std::lock_guard lock(heldLock);
  for (const Held &message : held) {
    const QMessageLogContext context(message.file.constData(), message.line,
                                     message.function.constData(),
                                     message.category.constData());
    before(message.type, context, message.message);
  }
  held.clear();
  before = nullptr;
}
