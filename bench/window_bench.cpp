// The real window, offscreen: how long a click takes to fill the table
// against the bare walk over the same inputs, and what the rows cost in
// memory. Goals: a million-row click within 1.3 times the bare walk, and at
// most 40 bytes of added peak memory per data row. The grid: a copy of a
// million rows within a quarter of their bare walk, and no memory per row
// of its own.

#include "tabulation/series.h"
#include "ui/Unit1.h"
#include "ui/forms/application.h"
#include "ui/forms/gridrowsource.h"
#include "ui/plotwindow.h"

#include <benchmark/benchmark.h>

#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>

namespace {

TForm1 *window = nullptr;
double clickPerWalk = 0;
double copyPerWalk = 0;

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

void SetFields(const char *a, const char *b, const char *h, const char *n) {
  window->Edit3->setText(a);
  window->Edit1->setText(b);
  window->Edit2->setText(h);
  window->Edit4->setText(n);
}

// Clicks «Вычислить» and lets the window repaint; a walk error is returned.
std::string Click() {
  std::string error;
  try {
    window->Button1Click(window->Button1);
  } catch (const std::exception &e) {
    error = e.what();
  }
  QCoreApplication::processEvents();
  return error;
}

void ShrinkTable() {
  SetFields("0", "0", "1", "10");
  Click();
}

// The bare walk and the click over the same inputs, in turns, so that both
// see the same machine; the ratio of their sums is the figure.
void ClickAgainstBareWalk(benchmark::State &state) {
  using Clock = std::chrono::steady_clock;
  double walkSeconds = 0, clickSeconds = 0;
  std::int64_t rows = 0;
  for (auto _ : state) {
    ShrinkTable();
    const auto start = Clock::now();
    TabulateSeries(0.0f, 1.0f, 0.000001f, 10, [&](const TSeriesRow &row) {
      benchmark::DoNotOptimize(row);
      ++rows;
    });
    const auto walked = Clock::now();
    SetFields("0", "1", "0,000001", "10");
    Click();
    const auto clicked = Clock::now();
    walkSeconds += std::chrono::duration<double>(walked - start).count();
    clickSeconds += std::chrono::duration<double>(clicked - walked).count();
    state.SetIterationTime(
        std::chrono::duration<double>(clicked - walked).count());
  }
  state.counters["rows"] = benchmark::Counter(
      static_cast<double>(rows), benchmark::Counter::kAvgIterations);
  state.counters["walk ms"] = 1e3 * walkSeconds / state.iterations();
  state.counters["click/walk"] = clickSeconds / walkSeconds;
  clickPerWalk = clickSeconds / walkSeconds;
}
BENCHMARK(ClickAgainstBareWalk)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(3.0);

void FillMillionRows() {
  if (window->StringGrid1->RowCount() > 900000)
    return;
  SetFields("0", "1", "0,000001", "10");
  Click();
}

void CopyMillionRows(benchmark::State &state) {
  FillMillionRows();
  window->StringGrid1->selectAll();
  for (auto _ : state)
    window->StringGrid1->CopySelection();
  window->StringGrid1->clearSelection();
}
BENCHMARK(CopyMillionRows)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Ctrl+A and a copy of the million rows, against the bare serial walk of
// the same rows, in turns.
void CopyAgainstBareWalk(benchmark::State &state) {
  using Clock = std::chrono::steady_clock;
  FillMillionRows();
  TStringGrid *grid = window->StringGrid1;
  double walkSeconds = 0, copySeconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    TabulateSeries(0.0f, 1.0f, 0.000001f, 10, [&](const TSeriesRow &row) {
      benchmark::DoNotOptimize(row);
    });
    const auto walked = Clock::now();
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    grid->CopySelection();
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
  copyPerWalk = copySeconds / walkSeconds;
}
BENCHMARK(CopyAgainstBareWalk)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(3.0);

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

// Added peak resident memory per data row of one click.
void MemoryPerRow(benchmark::State &state, const char *h, const char *b) {
  for (auto _ : state) {
    state.PauseTiming();
    ShrinkTable();
    SetFields("-2", b, h, "10");
    ResetPeak();
    const double before = ResidentBytes();
    state.ResumeTiming();
    const std::string error = Click();
    state.PauseTiming();
    const double rows = window->StringGrid1->RowCount() - 1;
    state.counters["rows"] = rows;
    state.counters["peak MB"] = (PeakBytes() - before) / 1e6;
    state.counters["bytes/row"] = (PeakBytes() - before) / rows;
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
  QTest::qWait(50);

  benchmark::RunSpecifiedBenchmarks();
  if (clickPerWalk > 0)
    std::printf("\nclick / bare walk: %.2f (goal: at most 1.3)\n",
                clickPerWalk);
  if (copyPerWalk > 0)
    std::printf("copy of a million rows / bare walk: %.2f (goal: at most "
                "0.25)\n",
                copyPerWalk);
  benchmark::Shutdown();
  delete window;
}
