#include "app/commandline.h"

#include "app/clitexts.h"
#include "app/commandplot.h"

#include "parallel/cpus.h"
#include "table/tablefile.h"
#include "table/walkfile.h"
#include "tabulation/walkfields.h"
#include "ui/forms/application.h"
#include "ui/forms/formtexts.h"
#include "ui/identity.h"
#include "ui/walknotes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>

namespace {

enum Status { kWritten = 0, kStopped = 1, kBadInput = 2 };

// An option's name as it is written on the command line: -a, --save.
QString Written(const QString &name) {
  return (name.size() == 1 ? "-" : "--") + name;
}

// An unknown option as the user typed it: --x, -x, or the short options it
// came bundled in (-step, read as -s -t -e -p).
QString AsTyped(const QString &name, const QStringList &arguments) {
  QString bundle;
  for (const QString &argument : arguments.mid(1)) {
    if (argument == "--")
      break;
    const QString typed = argument.section('=', 0, 0);
    if (typed == "--" + name || typed == "-" + name)
      return typed;
    if (bundle.isEmpty() && typed.startsWith('-') && !typed.startsWith("--") &&
        typed.contains(name))
      bundle = typed;
  }
  return bundle.isEmpty() ? Written(name) : bundle;
}

} // namespace

void Say(const QString &text) {
  std::fputs(text.toUtf8().constData(), stderr);
  std::fputc('\n', stderr);
}

QString NoRowsNote() {
  return WalkNote(TableWalk::Outcome::Completed, 0, std::nullopt, true);
}

std::string TypedValue(int argc, char *argv[], const QString &name,
                       const QString &parsed) {
  const std::string option = "--" + name.toStdString();
  std::string typed;
  bool found = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--")
      break;
    if (argument == option && i + 1 < argc) {
      typed = argv[++i];
      found = true;
    } else if (argument.starts_with(option + "=")) {
      typed = argument.substr(option.size() + 1);
      found = true;
    }
  }
  // The parser's value is the one taken; the bytes are its own when they
  // read as it.
  if (found && QString::fromLocal8Bit(typed) == parsed)
    return typed;
  return QFile::encodeName(parsed).toStdString();
}

bool WantsCommandLine(int argc, char *[]) { return argc > 1; }

int RunCommandLine(int argc, char *argv[]) {
  const auto application = CommandLineApplication(argc, argv);
  QCoreApplication::setApplicationName(identity::kApplicationName);
  QCoreApplication::setApplicationVersion(SERIES_TABLE_VERSION);
  LoadQtTexts(); // Qt's own words in --help ("Usage", "Options") in Russian

  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromUtf8(clitext::kDescription));
  // -h is the step, as on the window: help is --help alone.
  parser.addOption({"help", QString::fromUtf8(clitext::kHelp)});
  parser.addVersionOption();
  const QCommandLineOption a("a", QString::fromUtf8(clitext::kA), "a");
  const QCommandLineOption b("b", QString::fromUtf8(clitext::kB), "b");
  const QCommandLineOption h("h", QString::fromUtf8(clitext::kH), "h");
  const QCommandLineOption n("n", QString::fromUtf8(clitext::kN), "n");
  const QCommandLineOption save("save", QString::fromUtf8(clitext::kSave),
                                QString::fromUtf8(clitext::kFile));
  const QCommandLineOption full("full", QString::fromUtf8(clitext::kFull));
  parser.addOptions({a, b, h, n, save, full});
  AddPlotOptions(parser);
  if (!parser.parse(QCoreApplication::arguments())) {
    const QStringList unknown = parser.unknownOptionNames();
    Say(unknown.isEmpty() ? parser.errorText()
                          : QString::fromUtf8(clitext::kUnknown)
                                .arg(AsTyped(unknown.front(),
                                             QCoreApplication::arguments())));
    return kBadInput;
  }
  if (parser.isSet("help")) {
    std::fputs(parser.helpText().toUtf8().constData(), stdout);
    return kWritten;
  }
  if (parser.isSet("version"))
    parser.showVersion(); // exits
  if (const QStringList extra = parser.positionalArguments();
      !extra.isEmpty()) {
    Say(QString::fromUtf8(clitext::kExtra).arg(extra.front()));
    return kBadInput;
  }
  for (const auto *needed : {&a, &b, &h, &n})
    if (!parser.isSet(*needed)) {
      Say(QString::fromUtf8(clitext::kMissing)
              .arg(Written(needed->names().front())));
      return kBadInput;
    }
  if (!parser.isSet(save) && !WantsPlot(parser)) {
    Say(QString::fromUtf8(clitext::kNothingToWrite));
    return kBadInput;
  }
  for (const char *name : {"save", "plot"})
    if (parser.isSet(name) && parser.value(name).isEmpty()) {
      Say(QString::fromUtf8(clitext::kEmptyName).arg(Written(name)));
      return kBadInput;
    }
  if (!PlotOptionsValid(parser))
    return kBadInput;

  // The fields read as the window reads them, and refused as it refuses
  // them: before any row, and with no file.
  const std::string separator = QLocale::system().decimalPoint().toStdString();
  WalkRequest walk;
  try {
    walk = ReadWalkFields(
        {parser.value(a).toStdString(), parser.value(b).toStdString(),
         parser.value(h).toStdString(), parser.value(n).toStdString()},
        separator);
  } catch (const std::exception &e) {
    Say(QString::fromUtf8(e.what()));
    return kBadInput;
  }

  const int plotted = WritePlotIfAsked(
      parser, TypedValue(argc, argv, "plot", parser.value("plot")), walk,
      separator);
  if (!parser.isSet(save))
    return plotted;
  const std::string file = TypedValue(argc, argv, "save", parser.value(save));
  const LineStyle style{FormatForName(parser.value(save)),
                        parser.isSet(full) ? CellValues::FullValues
                                           : CellValues::Texts,
                        separator};
  WalkFileOutcome written;
  try {
    written = WriteWalkFile(file, walk, style, UsableCpus());
  } catch (const std::bad_alloc &) {
    Say(QString::fromUtf8(formtext::kOutOfMemory));
    return kStopped;
  } catch (const std::exception &e) {
    Say(QString::fromUtf8(e.what()));
    return kStopped;
  }
  if (written.error != nullptr) {
    try {
      std::rethrow_exception(written.error);
    } catch (const std::exception &e) { // the rows before it are the file's
      Say(QString::fromUtf8(e.what()));
    }
    return kStopped;
  }
  if (written.rows == 0) // the file holds its header alone: say why
    Say(NoRowsNote());
  return plotted;
}
