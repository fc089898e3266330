#include "app/commandline.h"

#include "app/clitexts.h"
#include "app/commandplot.h"
#include "app/say.h"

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
#include <optional>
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

namespace {

// The options of the table; the plot's are commandplot's.
struct TableOptions {
  QCommandLineOption a{"a", QString::fromUtf8(clitext::kA), "a"};
  QCommandLineOption b{"b", QString::fromUtf8(clitext::kB), "b"};
  QCommandLineOption h{"h", QString::fromUtf8(clitext::kH), "h"};
  QCommandLineOption n{"n", QString::fromUtf8(clitext::kN), "n"};
  QCommandLineOption save{"save", QString::fromUtf8(clitext::kSave),
                          QString::fromUtf8(clitext::kFile)};
  QCommandLineOption full{"full", QString::fromUtf8(clitext::kFull)};
};

void AddOptions(QCommandLineParser &parser, const TableOptions &options) {
  parser.setApplicationDescription(QString::fromUtf8(clitext::kDescription));
  // -h is the step, as on the window: help is --help alone.
  parser.addOption({"help", QString::fromUtf8(clitext::kHelp)});
  parser.addVersionOption();
  parser.addOptions(
      {options.a, options.b, options.h, options.n, options.save, options.full});
  AddPlotOptions(parser);
}

// Parses the arguments; a status to exit with when the run ends here: help
// or the version asked, or bad input said on stderr.
std::optional<int> Parse(QCommandLineParser &parser,
                         const TableOptions &options) {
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
  for (const auto *needed : {&options.a, &options.b, &options.h, &options.n})
    if (!parser.isSet(*needed)) {
      Say(QString::fromUtf8(clitext::kMissing)
              .arg(Written(needed->names().front())));
      return kBadInput;
    }
  if (!parser.isSet(options.save) && !WantsPlot(parser)) {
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
  return std::nullopt;
}

// The fields read as the window reads them, and refused as it refuses them:
// before any row, and with no file; none, said on stderr, when refused.
std::optional<WalkRequest> ReadWalk(const QCommandLineParser &parser,
                                    const TableOptions &options,
                                    const std::string &separator) {
  try {
    return ReadWalkFields({parser.value(options.a).toStdString(),
                           parser.value(options.b).toStdString(),
                           parser.value(options.h).toStdString(),
                           parser.value(options.n).toStdString()},
                          separator);
  } catch (const std::exception &e) {
    Say(QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

// Streams the walk into `path`; the status: written, or stopped with the
// message on stderr (the rows before a walk's error are the file's).
int SaveTable(const std::string &path, const WalkRequest &walk,
              const LineStyle &style) {
  WalkFileOutcome written;
  try {
    written = WriteWalkFile(path, walk, style, UsableCpus());
  } catch (const std::bad_alloc &) {
    Say(QString::fromUtf8(formtext::kOutOfMemory));
    return kStopped;
  } catch (const std::exception &e) {
    Say(QString::fromUtf8(e.what()));
    return kStopped;
  }
  if (written.error != nullptr) {
    Say(QString::fromStdString(
        StopMessage(written.error, static_cast<int>(written.rows))));
    return kStopped;
  }
  if (written.rows == 0) // the file holds its header alone: say why
    Say(NoRowsNote());
  return kWritten;
}

} // namespace

int RunCommandLine(int argc, char *argv[]) {
  const auto application = CommandLineApplication(argc, argv);
  QCoreApplication::setApplicationName(identity::kApplicationName);
  QCoreApplication::setApplicationVersion(SERIES_TABLE_VERSION);
  LoadQtTexts(); // Qt's own words in --help ("Usage", "Options") in Russian

  QCommandLineParser parser;
  const TableOptions options;
  AddOptions(parser, options);
  if (const std::optional<int> status = Parse(parser, options))
    return *status;
  const std::string separator = QLocale::system().decimalPoint().toStdString();
  const std::optional<WalkRequest> walk = ReadWalk(parser, options, separator);
  if (!walk)
    return kBadInput;

  const int plotted = WritePlotIfAsked(
      parser, TypedValue(argc, argv, "plot", parser.value("plot")), *walk,
      separator);
  if (!parser.isSet(options.save))
    return plotted;
  const LineStyle style{FormatForName(parser.value(options.save)),
                        parser.isSet(options.full) ? CellValues::FullValues
                                                   : CellValues::Texts,
                        separator};
  const int saved = SaveTable(
      TypedValue(argc, argv, "save", parser.value(options.save)), *walk, style);
  return saved != kWritten ? saved : plotted;
}
