#include "app/commandplot.h"

#include "app/clitexts.h"
#include "app/say.h"

#include "parallel/cpus.h"
#include "table/seriestable.h"
#include "tabulation/walkengine.h"
#include "ui/forms/memorybudget.h"
#include "ui/plotlibrary.h"
#include "ui/uitexts.h"
#include "ui/walknotes.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QRegularExpression>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

namespace {

constexpr char kPlot[] = "plot";
constexpr char kPlotSize[] = "plot-size";
constexpr QSize kDefaultSize{800, 600};
// Room for every label and tick at the smallest; memory at the largest.
constexpr int kLeast = 400, kMost = 8192;
// The plot's window with its charts and the threads that thin its points,
// as the window asks before its plot: what the rows leave for it.
constexpr std::int64_t kPlotWindowBytes = std::int64_t{48} << 20;
// What Qt takes beside the plot's window while it paints offscreen: a
// repaint's own beside its image, the charts' pixmaps, fonts; no menu, no
// message box, no second window.
constexpr std::int64_t kQtBytes = std::int64_t{16} << 20;

// The command line's headroom: Qt's beside the painting's (the offscreen
// screen's images, the pool's stacks).
std::int64_t CommandLineHeadroom(RoomKind kind) noexcept {
  return kQtBytes + PaintHeadroom(kind);
}

// Gives the default when the option is absent, and nothing when its value is malformed or a side
// is out of range: 1200x800 is read as 1200 by 800, while 300x600 is refused because 300 is below
// kLeast.
std::optional<QSize> PlotSize(const QCommandLineParser &parser) {
  if (!parser.isSet(kPlotSize))
    return kDefaultSize;
  // At most five digits a side keep toInt() clear of overflow, and the anchors refuse trailing
  // text such as 800x600px.
  const auto match =
      QRegularExpression(R"(^\s*(\d{1,5})\s*[xX×]\s*(\d{1,5})\s*$)")
          .match(parser.value(kPlotSize));
  if (!match.hasMatch())
    return std::nullopt;
  const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
  const auto within = [](int side) { return side >= kLeast && side <= kMost; };
  if (!within(size.width()) || !within(size.height()))
    return std::nullopt;
  return size;
}

// The walk's rows in a table of their own, as the engine hands them over;
// what stopped the walk early, if anything, with the rows before it kept.
std::exception_ptr WalkInto(SeriesTable &table, const WalkRequest &walk,
                            const std::string &separator) {
  table.SetStep(walk.h);
  WalkEngine engine(ThreadsWithinBudget(UsableCpus()));
  engine.Start(walk, {separator});
  const auto put = [&table](float firstX, const RowValues *rows,
                            std::size_t count) {
    table.Put(table.Size(), firstX, rows, static_cast<int>(count));
  };
  while (engine.Take(put))
    engine.WaitFor(std::chrono::milliseconds(100));
  return engine.Error();
}

} // namespace

std::unique_ptr<QCoreApplication> CommandLineApplication(int &argc,
                                                         char **argv) {
  // The process as the window's: one heap arena, its own budget, and Qt's
  // pool, which paints the plot, with all its threads started before the
  // walk takes the room.
  SetUpHeapForBudget();
  SetBudgetShape({CommandLineHeadroom, kPlotWindowBytes});
  bool plot = false;
  for (int i = 1; i < argc; ++i)
    plot = plot || std::strcmp(argv[i], "--plot") == 0 ||
           std::strncmp(argv[i], "--plot=", 7) == 0;
  if (!plot)
    return std::make_unique<QCoreApplication>(argc, argv);
  if (const char *platform = std::getenv("QT_QPA_PLATFORM");
      platform == nullptr || *platform == '\0')
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  auto application = std::make_unique<QApplication>(argc, argv);
  SetUpThreadPool(PoolStart::Now);
  return application;
}

void AddPlotOptions(QCommandLineParser &parser) {
  parser.addOptions({{kPlot, QString::fromUtf8(clitext::kPlot),
                      QString::fromUtf8(clitext::kFile)},
                     {kPlotSize,
                      QString::fromUtf8(clitext::kPlotSize)
                          .arg(kDefaultSize.width())
                          .arg(kDefaultSize.height())
                          .arg(kLeast)
                          .arg(kMost),
                      QString::fromUtf8(clitext::kSize)}});
}

bool WantsPlot(const QCommandLineParser &parser) { return parser.isSet(kPlot); }

bool PlotOptionsValid(const QCommandLineParser &parser) {
  if (!WantsPlot(parser))
    return true;
  const QString file = parser.value(kPlot);
  if (file == "-") {
    Say(QString::fromUtf8(clitext::kPlotToOutput));
    return false;
  }
  if (!file.contains(QRegularExpression(
          R"(\.(png|svg|pdf)$)", QRegularExpression::CaseInsensitiveOption))) {
    Say(QString::fromUtf8(uitext::kPlotFileFailed)
            .arg(file, QString::fromUtf8(uitext::kPlotFileKinds)));
    return false;
  }
  if (!PlotSize(parser)) {
    Say(QString::fromUtf8(clitext::kPlotSizeBad)
            .arg(parser.value(kPlotSize))
            .arg(kLeast)
            .arg(kMost));
    return false;
  }
  return true;
}

int WritePlotIfAsked(const QCommandLineParser &parser, const std::string &path,
                     const WalkRequest &walk, const std::string &separator) {
  if (!WantsPlot(parser))
    return 0;
  try {
    NeedMemory(kPlotWindowBytes, uitext::kNoMemoryForPlot);
    SeriesTable table(SpareForRows);
    const std::exception_ptr stopped = WalkInto(table, walk, separator);
    const std::unique_ptr<PlotView> plot(MakePlotWindow(nullptr));
    // A walk without rows says why, as the window's plot does.
    plot->Plot(table, walk.n, NoRowsToPlot(OutcomeOf(stopped)));
    plot->WriteFile(path, *PlotSize(parser));
    if (!stopped) {
      if (table.Size() == 0 && !parser.isSet("save")) // which says it
        Say(NoRowsNote());
      return 0;
    }
    if (!parser.isSet("save")) // which has said it
      Say(QString::fromStdString(StopMessage(stopped, table.Size())));
    return 1;
  } catch (const std::exception &e) {
    Say(QString::fromUtf8(e.what()));
    return 1;
  }
}
