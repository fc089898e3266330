#include "app/commandline.h"

#include "app/commandplot.h"

#include "tabulation/errors.h"
#include "tabulation/rowtexts.h"
#include "tabulation/series.h"
#include "tabulation/texts.h"
#include "ui/identity.h"
#include "ui/tablefile.h"
#include "ui/uitexts.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

namespace {

enum Status { kWritten = 0, kStopped = 1, kBadInput = 2 };

// The window's header cells without the spaces that place them on screen,
// as a saved file has them.
const QStringList kHeader = {"x", "Y(x)", "S(x)", "| Y(x)-S(x) |"};

void Say(const std::string &text) {
  std::fputs(text.c_str(), stderr);
  std::fputc('\n', stderr);
}

// A field's text read as Button1Click reads it, the field named before an
// error.
template <typename Convert>
auto Read(const QString &text, const char *name, const Convert &convert) {
  try {
    return convert(text.toStdString());
  } catch (const std::exception &e) {
    throw EConvertError(std::string(uitext::kFieldPrefix) + name + ": " +
                        e.what());
  }
}

} // namespace

bool WantsCommandLine(int argc, char *[]) { return argc > 1; }

int RunCommandLine(int argc, char *argv[]) {
  const auto application = CommandLineApplication(argc, argv);
  QCoreApplication::setApplicationName(identity::kApplicationName);
  QCoreApplication::setApplicationVersion(SERIES_TABLE_VERSION);
  // Qt's own words in --help ("Usage", "Options") in Russian too.
  QTranslator qtTexts;
  if (qtTexts.load(QLocale(QLocale::Russian), "qtbase", "_",
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&qtTexts);

  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromUtf8(uitext::kCliDescription));
  // -h is the step, as on the window: help is --help alone.
  parser.addOption({"help", QString::fromUtf8(uitext::kCliHelp)});
  parser.addVersionOption();
  const QCommandLineOption a("a", QString::fromUtf8(uitext::kCliA), "a");
  const QCommandLineOption b("b", QString::fromUtf8(uitext::kCliB), "b");
  const QCommandLineOption h("h", QString::fromUtf8(uitext::kCliH), "h");
  const QCommandLineOption n("n", QString::fromUtf8(uitext::kCliN), "n");
  const QCommandLineOption save("save", QString::fromUtf8(uitext::kCliSave),
                                QString::fromUtf8(uitext::kCliFile));
  const QCommandLineOption full("full", QString::fromUtf8(uitext::kCliFull));
  parser.addOptions({a, b, h, n, save, full});
  AddPlotOptions(parser);
  if (!parser.parse(QCoreApplication::arguments())) {
    Say(parser.errorText().toStdString());
    return kBadInput;
  }
  if (parser.isSet("help")) {
    std::fputs(parser.helpText().toUtf8().constData(), stdout);
    return kWritten;
  }
  if (parser.isSet("version")) {
    parser.showVersion(); // exits
  }
  for (const auto *needed : {&a, &b, &h, &n})
    if (!parser.isSet(*needed)) {
      Say(QString::fromUtf8(uitext::kCliMissing)
              .arg(needed->names().front())
              .toStdString());
      return kBadInput;
    }
  if (!parser.isSet(save) && !WantsPlot(parser)) {
    Say(uitext::kCliNothingToWrite);
    return kBadInput;
  }
  if (!PlotOptionsValid(parser))
    return kBadInput;

  const std::string separator = QLocale::system().decimalPoint().toStdString();
  float va, vb, vh;
  std::int32_t vn;
  try {
    const auto single = [&](const std::string &text) {
      return RoundToSingle(StrToFloat(text, separator), separator);
    };
    va = Read(parser.value(a), "a", single);
    vb = Read(parser.value(b), "b", single);
    vh = Read(parser.value(h), "h", single);
    vn = Read(parser.value(n), "n",
              [](const std::string &text) { return StrToInt(text); });
  } catch (const std::exception &e) {
    Say(e.what());
    return kBadInput;
  }

  const bool fullValues = parser.isSet(full);
  std::optional<std::string> stopped;
  const auto lines = [&](const std::function<bool(const QStringList &)> &line) {
    if (!line(kHeader))
      return false;
    try {
      SeriesWalk walk(va, vb, vh, vn, separator);
      TSeriesRow row;
      QStringList cells;
      while (walk.Next(row)) {
        cells.clear();
        for (int col = 0; col < 4; ++col)
          cells << QString::fromStdString(
              fullValues ? FullValueText(row, col, separator)
                         : CellText(row, col, separator));
        if (!line(cells))
          return false;
      }
    } catch (const std::bad_alloc &) {
      throw;
    } catch (const std::exception &e) {
      stopped = e.what(); // the rows before it are the file's
    }
    return true;
  };
  const int plotted = WritePlotIfAsked(parser, va, vb, vh, vn, separator);
  if (!parser.isSet(save))
    return plotted;
  try {
    SaveTableFile(parser.value(save), QString::fromStdString(separator), lines);
  } catch (const std::exception &e) {
    if (stopped)
      Say(*stopped);
    Say(e.what());
    return kStopped;
  }
  if (stopped) {
    Say(*stopped);
    return kStopped;
  }
  return plotted;
}
