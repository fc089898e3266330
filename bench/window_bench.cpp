// The real window, offscreen: how long a click takes to fill the table,
// against the serial bare walk over the same inputs in the same run, and
// what the rows cost in memory.
//
// The click runs its walk on every CPU the process may use (./dev bench
// runs this program once freely and once pinned to two CPUs) and again on
// one worker thread. Goals, as click / bare walk:
//   a million rows (a = 0, b = 1, h = 0,000001, n = 10): at most 0.12 on
//     15 CPUs, 0.6 on two, 1.1 on one worker;
//   18 001 long rows (a = -0,9, b = 0,9, h = 0,0001, n = 1000): at most 0.08
//     on 15 CPUs, 0.55 on two;
// and the million-row click at most 1.15 times the machine's floor (the same
// rows on every CPU with no engine, bench/knownx.h); and the longest walk,
// about 5·10^7 rows: at most 9 bytes of added peak
// memory per data row, here after earlier clicks (memory_bench counts a
// fresh process, as a user sees it). The grid: a copy of a million rows within
// a quarter of their bare walk (Ctrl+A, Ctrl+C until the clipboard holds the
// text), and no memory per row of its own. The window's save of 9 456 692
// rows (a = 0, b = 1, h = 0,0000001, n = 10), the whole table into a file:
// at most 0.5 of their bare walk with the cells' texts, 0.8 with full
// values.

#include "bench/knownx.h"
#include "parallel/cpus.h"
#include "tabulation/series.h"
#include "tabulation/texts.h"
#include "ui/Unit1.h"
#include "ui/forms/application.h"
#include "ui/forms/gridrowsource.h"
#include "ui/plot/plotwindow.h"

#include <benchmark/benchmark.h>

#include <QClipboard>
#include <QEventLoop>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

TForm1 *window = nullptr;

// The fields of one walk, as typed.
struct Fields {
  const char *a, *b, *h, *n;
};
constexpr Fields kMillionRows{"0", "1", "0,000001", "10"};
constexpr Fields kLongRows{"-0,9", "0,9", "0,0001", "1000"};
constexpr Fields kNoRows{"0", "0", "1", "10"};
constexpr Fields kNineMillionRows{"0", "1", "0,0000001", "10"};

// One figure for the summary at the end.
struct Ratio {
  std::string what;
  double clickPerWalk;
  const char *goal;
};
std::vector<Ratio> ratios;

// The last run of each benchmark counts (the library runs one more than
// once to size it).
void Record(const Ratio &ratio) {
  for (Ratio &r : ratios)
    if (r.what == ratio.what) {
      r = ratio;
      return;
    }
  ratios.push_back(ratio);
}

// Resident memory in bytes: now, and at its peak since the last reset.
long ProcStatusKb(const char *field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0)
      return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  return 0;
}
double ResidentBytes() { return ProcStatusKb("VmRSS:") * 1024.0; }
double PeakBytes() { return ProcStatusKb("VmHWM:") * 1024.0; }
void ResetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

void SetFields(const Fields &f) {
  window->Edit3->setText(f.a);
  window->Edit1->setText(f.b);
  window->Edit2->setText(f.h);
  window->Edit4->setText(f.n);
}

// The message box a walk's error opens is read and closed.
std::string lastMessage;
void AnswerMessageBoxes() {
  if (auto *box =
          qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
    lastMessage = box->text().toStdString();
    box->done(QMessageBox::Ok);
  }
}

// Clicks «Вычислить», runs the event loop until the walk has ended, and
// lets the window repaint; a walk error's message is returned.
std::string Click() {
  lastMessage.clear();
  QEventLoop loop;
  QObject::connect(window, &TForm1::WalkEnded, &loop, &QEventLoop::quit);
  window->Button1->click();
  if (window->Walking())
    loop.exec();
  QCoreApplication::processEvents();
  return lastMessage;
}

void ShrinkTable() {
  SetFields(kNoRows);
  Click();
}

// The serial bare walk over the fields' values, as the window reads them,
// to its end or to the error that ends it; returns the rows.
std::int64_t BareWalk(const Fields &f) {
  const auto single = [](const char *text) {
    return RoundToSingle(StrToFloat(text, ","), ",");
  };
  std::int64_t rows = 0;
  try {
    TabulateSeries(single(f.a), single(f.b), single(f.h), StrToInt(f.n),
                   [&](const TSeriesRow &row) {
                     benchmark::DoNotOptimize(row);
                     ++rows;
                   });
  } catch (const std::exception &) {
  }
  return rows;
}

// The bare walk and the click over the same inputs, in turns, so that both
// see the same machine; the ratio of their sums is the figure. threads: the
// walk's workers, 0 for every usable CPU.
void ClickAgainstBareWalk(benchmark::State &state, Fields fields,
                          const char *name, const char *goal) {
  const int threads = static_cast<int>(state.range(0));
  window->SetWalkThreads(threads);
  double walkSeconds = 0, clickSeconds = 0;
  std::int64_t rows = 0;
  for (auto _ : state) {
    ShrinkTable();
    const auto start = Clock::now();
    rows = BareWalk(fields);
    const auto walked = Clock::now();
    SetFields(fields);
    Click();
    const auto clicked = Clock::now();
    walkSeconds += std::chrono::duration<double>(walked - start).count();
    clickSeconds += std::chrono::duration<double>(clicked - walked).count();
    state.SetIterationTime(
        std::chrono::duration<double>(clicked - walked).count());
  }
  const int cpus = threads > 0 ? threads : UsableCpus();
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["workers"] = cpus;
  state.counters["walk ms"] = 1e3 * walkSeconds / state.iterations();
  state.counters["click/walk"] = clickSeconds / walkSeconds;
  Record({std::string(name) + ", " + std::to_string(cpus) +
              (threads > 0 ? " worker thread" : " usable CPUs"),
          clickSeconds / walkSeconds, goal});
  window->SetWalkThreads(0);
}
BENCHMARK_CAPTURE(ClickAgainstBareWalk, million_rows, kMillionRows,
                  "million-row click",
                  "0.12 on 15 CPUs, 0.6 on two, 1.1 on one worker")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(3.0);
BENCHMARK_CAPTURE(ClickAgainstBareWalk, long_rows, kLongRows,
                  "18 001 rows of 1000 terms", "0.08 on 15 CPUs, 0.55 on two")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(3.0);

// The click against the machine's floor (bench/knownx.h): the same rows on
// every usable CPU with no engine, in turns with the click, in this run.
void ClickAgainstFloor(benchmark::State &state, Fields fields,
                       const char *name) {
  const auto single = [](const char *text) {
    return RoundToSingle(StrToFloat(text, ","), ",");
  };
  KnownXSplit floor(single(fields.a), single(fields.b), single(fields.h),
                    StrToInt(fields.n), UsableCpus());
  double floorSeconds = 0, clickSeconds = 0;
  for (auto _ : state) {
    ShrinkTable();
    const auto start = Clock::now();
    floor.Run();
    const auto floored = Clock::now();
    SetFields(fields);
    Click();
    const auto clicked = Clock::now();
    floorSeconds += std::chrono::duration<double>(floored - start).count();
    clickSeconds += std::chrono::duration<double>(clicked - floored).count();
    state.SetIterationTime(
        std::chrono::duration<double>(clicked - floored).count());
  }
  state.counters["floor ms"] = 1e3 * floorSeconds / state.iterations();
  state.counters["click/floor"] = clickSeconds / floorSeconds;
  Record({std::string(name) + " / the machine's floor, " +
              std::to_string(UsableCpus()) + " CPUs",
          clickSeconds / floorSeconds, "1.15"});
}
BENCHMARK_CAPTURE(ClickAgainstFloor, million_rows, kMillionRows,
                  "million-row click")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(3.0);

void FillMillionRows() {
  if (window->StringGrid1->RowCount() > 900000)
    return;
  SetFields(kMillionRows);
  Click();
}

// Ctrl+A and Ctrl+C in the grid, and the event loop until the clipboard
// holds the new text.
void CopyEverything(TStringGrid *grid) {
  QClipboard *clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  QEventLoop loop;
  const auto held = QObject::connect(clipboard, &QClipboard::dataChanged, &loop,
                                     &QEventLoop::quit);
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  if (clipboard->text().isEmpty())
    loop.exec();
  QObject::disconnect(held);
}

void CopyMillionRows(benchmark::State &state) {
  FillMillionRows();
  for (auto _ : state)
    CopyEverything(window->StringGrid1);
  window->StringGrid1->clearSelection();
}
BENCHMARK(CopyMillionRows)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Ctrl+A and a copy of the million rows, against the bare serial walk of
// the same rows, in turns.
void CopyAgainstBareWalk(benchmark::State &state) {
  FillMillionRows();
  TStringGrid *grid = window->StringGrid1;
  double walkSeconds = 0, copySeconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    BareWalk(kMillionRows);
    const auto walked = Clock::now();
    CopyEverything(grid);
    const auto copied = Clock::now();
    walkSeconds += std::chrono::duration<double>(walked - start).count();
    copySeconds += std::chrono::duration<double>(copied - walked).count();
    state.SetIterationTime(
        std::chrono::duration<double>(copied - walked).count());
  }
  grid->clearSelection();
  state.counters["rows"] = grid->RowCount() - 1;
  state.counters["walk ms"] = 1e3 * walkSeconds / state.iterations();
  state.counters["copy/walk"] = copySeconds / walkSeconds;
  Record({"copy of a million rows (Ctrl+A, Ctrl+C)", copySeconds / walkSeconds,
          "0.25"});
}
BENCHMARK(CopyAgainstBareWalk)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(3.0);

// The window's save of the whole table of 9 456 692 rows into a file (CSV
// for the cells' texts, tab-separated for full values), against the bare
// serial walk of the same rows, in turns; the file goes after each.
void SaveAgainstBareWalk(benchmark::State &state, bool full, const char *goal) {
  if (window->StringGrid1->RowCount() != 9456693) {
    SetFields(kNineMillionRows);
    Click();
  }
  window->StringGrid1->clearSelection();
  const QString path = QString::fromStdString(
      (std::filesystem::temp_directory_path() /
       ("window-bench-" + std::to_string(getpid()) + (full ? ".tsv" : ".csv")))
          .string());
  window->SetFileNameQuestion([&] { return SaveChoice(path, full); });
  double walkSeconds = 0, saveSeconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    BareWalk(kNineMillionRows);
    const auto walked = Clock::now();
    QEventLoop loop;
    QObject::connect(window, &TForm1::SaveEnded, &loop, &QEventLoop::quit);
    window->Handle([] { window->SaveTable(); });
    if (window->Saving())
      loop.exec();
    const auto saved = Clock::now();
    std::filesystem::remove(path.toStdString());
    walkSeconds += std::chrono::duration<double>(walked - start).count();
    saveSeconds += std::chrono::duration<double>(saved - walked).count();
    state.SetIterationTime(
        std::chrono::duration<double>(saved - walked).count());
  }
  window->SetFileNameQuestion(nullptr);
  state.counters["rows"] = window->StringGrid1->RowCount() - 1;
  state.counters["walk ms"] = 1e3 * walkSeconds / state.iterations();
  state.counters["save/walk"] = saveSeconds / walkSeconds;
  Record({std::string("save of 9 456 692 rows, ") +
              (full ? "full values" : "cells' texts") + ", " +
              std::to_string(UsableCpus()) + " usable CPUs",
          saveSeconds / walkSeconds, goal});
  ShrinkTable();
}
BENCHMARK_CAPTURE(SaveAgainstBareWalk, texts, false, "0.5")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(SaveAgainstBareWalk, full_values, true, "0.8")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// Rows that cost nothing to hold, so that what a grid grown over them
// takes is the grid's own.
class FreeRows : public TGridRowSource {
public:
  int rows = 0;
  int RowCount() const override { return rows; }
  QString CellText(int col, int row) const override {
    return QString::number(row + col);
  }
  QString FullValue(int col, int row) const override {
    return CellText(col, row);
  }
};

// A grid in sight grown from 10 rows by a row at a time, flushed as a walk
// does, scrolled to its end and painted: its added heap and resident
// memory per row. A first growth to 100000 rows and back pays what any long
// table costs once (the scroll bar, the paint's caches).
void GridMemoryPerRow(benchmark::State &state) {
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    FreeRows source;
    TStringGrid grid;
    grid.resize(289, 289);
    grid.SetRowSource(&source);
    grid.show();
    const auto grow = [&](int to) {
      for (int r = grid.RowCount(); r <= to; ++r) {
        source.rows = r;
        grid.SetRowCount(r + 1);
        if (r % 4096 == 0)
          grid.Flush();
      }
      grid.Flush();
      QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
      QCoreApplication::processEvents();
    };
    grow(100000);
    grid.SetRowCount(11);
    QCoreApplication::processEvents();
    malloc_trim(0);
    const double heap = double(mallinfo2().uordblks);
    const double resident = ResidentBytes();
    state.ResumeTiming();
    grow(rows);
    state.PauseTiming();
    state.counters["rows"] = rows;
    state.counters["heap bytes/row"] =
        (double(mallinfo2().uordblks) - heap) / rows;
    state.counters["resident bytes/row"] = (ResidentBytes() - resident) / rows;
    state.ResumeTiming();
  }
}
BENCHMARK(GridMemoryPerRow)
    ->Arg(10'000'000)
    ->Arg(50'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// From F2 to the plot window drawn.
void OpenPlotMillionRows(benchmark::State &state) {
  FillMillionRows();
  for (auto _ : state) {
    window->ShowPlot();
    QCoreApplication::processEvents();
    state.PauseTiming();
    window->Plot()->close();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(OpenPlotMillionRows)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Added peak resident memory per data row of one click, and the click's
// time against the bare walk's.
void MemoryPerRow(benchmark::State &state, const char *h, const char *b) {
  const Fields fields{"-2", b, h, "10"};
  for (auto _ : state) {
    state.PauseTiming();
    ShrinkTable();
    SetFields(fields);
    ResetPeak();
    const double before = ResidentBytes();
    state.ResumeTiming();
    const auto start = Clock::now();
    const std::string error = Click();
    const double clickSeconds =
        std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    const double peak = PeakBytes() - before;
    const double rows = window->StringGrid1->RowCount() - 1;
    const auto walkStart = Clock::now();
    BareWalk(fields);
    const double walkSeconds =
        std::chrono::duration<double>(Clock::now() - walkStart).count();
    state.counters["rows"] = rows;
    state.counters["peak MB"] = peak / 1e6;
    state.counters["bytes/row"] = peak / rows;
    state.counters["walk ms"] = 1e3 * walkSeconds;
    state.counters["click/walk"] = clickSeconds / walkSeconds;
    state.SetLabel(error.empty() ? "ended" : "stopped: x stops moving");
    state.ResumeTiming();
  }
  ShrinkTable();
}
// A walk of about a million rows from -2.
BENCHMARK_CAPTURE(MemoryPerRow, million_rows, "0,000004", "2")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// The longest walk a single x allows: h just above 2^-24 moves x by one
// unit of the last place until x reaches 2, where it stops moving.
BENCHMARK_CAPTURE(MemoryPerRow, longest_walk, "5,9604652e-8", "3")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char **argv) {
  // The offscreen platform says so each time a window is raised.
  qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext &, const QString &message) {
        if (!message.startsWith("This plugin does not support"))
          std::fprintf(stderr, "%s\n", qPrintable(message));
      });
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("LC_ALL", "ru_RU.UTF-8", 1);
  TApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  Application->Initialize();
  Application->CreateForm(window);
  window->show();
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, AnswerMessageBoxes);
  answer.start(20);
  QTest::qWait(50);

  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nclick / bare walk, or as named (usable CPUs: %d)\n",
              UsableCpus());
  for (const Ratio &r : ratios)
    std::printf("  %-48s %5.3f   goal: at most %s\n", r.what.c_str(),
                r.clickPerWalk, r.goal);
  benchmark::Shutdown();
  delete window;
}
