/*
 * Starts the application object and keeps exceptions out of Qt's event loop. The heap is set up
 * while the base constructor's argument is being evaluated, the window budget and the thread pool
 * once QApplication exists. Execute() wraps the program's steps and notify() each event's
 * delivery, and both show what they catch in a message box. Run() shows the main form that
 * CreateForm() recorded and deletes it when the loop ends.
 */
#include "ui/forms/application.h"

#include "ui/forms/form.h"
#include "ui/forms/formtexts.h"
#include "ui/forms/memorybudget.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

TApplication *Application = nullptr;

namespace {

int &HeapForTheBudget(int &argc) {
  SetUpHeapForBudget(); // before QApplication starts any thread
  return argc;
}

// The few words Qt's Russian translation leaves in English.
class MissingQtTexts : public QTranslator {
public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char *context, const char *sourceText, const char *,
                    int) const override {
    if (context == nullptr || sourceText == nullptr ||
        std::strcmp(context, formtext::kQtIconProviderContext) != 0)
      return {};
    for (const auto &[english, russian] : formtext::kQtIconProviderTexts)
      if (std::strcmp(sourceText, english) == 0)
        return QString::fromUtf8(russian);
    return {};
  }
};

} // namespace

void LoadQtTexts() {
  static bool loaded = false;
  // A call made before there is an application object leaves `loaded` false, so a later one still
  // does the work.
  if (loaded || QCoreApplication::instance() == nullptr)
    return;
  loaded = true;
  auto *translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QLocale(QLocale::Russian), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  else
    delete translator;
  // Qt asks the translator installed last first. For a text it does not know this one returns a
  // null string, and the search goes on to qtbase.
  QCoreApplication::installTranslator(
      new MissingQtTexts(QCoreApplication::instance()));
}

TApplication::TApplication(int &argc, char **argv)
    : QApplication(HeapForTheBudget(argc), argv) {
  Application = this;
  UseWindowBudget();
  SetUpThreadPool();
}

void TApplication::Initialize() {
  // Nothing to prepare that the constructor has not: the form layer is
  // generic, and the program sets its own name and desktop identity.
}

void TApplication::Run() {
  if (mainForm_ == nullptr)
    return;
  mainForm_->show();
  exec();
  // Cleared before the form is deleted, so that MessageParent() cannot fall back on a dead window.
  // releaseMain_ refers to the very pointer given to CreateForm(), which must still exist here.
  mainForm_ = nullptr;
  releaseMain_();
}

QWidget *TApplication::MessageParent() const noexcept {
  return activeWindow() ? activeWindow() : mainForm_;
}

void TApplication::ShowException(const std::exception &error) noexcept {
  ::ShowException(MessageParent(), error);
}

bool TApplication::notify(QObject *receiver, QEvent *event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception &error) {
    ShowException(error);
  } catch (...) {
    ::ShowException(MessageParent(), formtext::kUnknownError);
  }
  return false;
}

int TApplication::Execute(const std::function<void()> &steps) {
  try {
    steps();
  } catch (const std::exception &error) {
    ShowException(error);
  } catch (...) {
    ::ShowException(MessageParent(), "");
  }
  return 0;
}
