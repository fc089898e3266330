// The walk's arithmetic against the cost of its texts, and the parallel
// engine against the serial walk. Goals: formatting the four cell texts of a
// row costs no more than computing the row at n = 10; the engine takes, as a
// share of the serial walk's time for the same rows, at most 0.12 (million
// short rows) and 0.08 (long rows) on 15 cores, 0.6 and 0.55 on two threads,
// 1.1 on one thread. Beside the engine, the same rows computed by as many
// threads taking pieces of a list of x made beforehand, nothing cut, nothing
// kept in order, nothing delivered: what the machine itself gives at the
// time (its CPUs may share cores with other work), the floor of any
// parallel walk.

#include "bench/knownx.h"
#include "tabulation/rowtexts.h"
#include "tabulation/series.h"
#include "tabulation/texts.h"
#include "tabulation/walkengine.h"

#include <benchmark/benchmark.h>

#include <cfloat>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr float kA = 0.0f, kB = 1.0f, kH = 0.000001f;

// The two walks the engine is measured on.
struct Walk {
  const char *name;
  float a, b, h;
  std::int32_t n;
  std::int64_t rows;
};
constexpr Walk kMillionRows = {"MillionRows", kA, kB, kH, 10, 990524};
constexpr Walk kLongRows = {"LongRows", -0.9f, 0.9f, 0.0001f, 1000, 18001};

void BareWalk(benchmark::State &state) {
  std::int64_t rows = 0;
  for (auto _ : state) {
    TabulateSeries(kA, kB, kH, 10, [&](const TSeriesRow &row) {
      benchmark::DoNotOptimize(row);
      ++rows;
    });
  }
  state.counters["rows"] = benchmark::Counter(
      static_cast<double>(rows), benchmark::Counter::kAvgIterations);
  state.counters["ns/row"] = benchmark::Counter(
      static_cast<double>(rows),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BareWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void WalkWithTexts(benchmark::State &state) {
  std::int64_t rows = 0;
  for (auto _ : state) {
    TabulateSeries(kA, kB, kH, 10, [&](const TSeriesRow &row) {
      auto cells = CellTexts(row, ",");
      benchmark::DoNotOptimize(cells);
      ++rows;
    });
  }
  state.counters["ns/row"] = benchmark::Counter(
      static_cast<double>(rows),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(WalkWithTexts)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The texts alone, over the rows of the same walk.
void CellTextsOnly(benchmark::State &state) {
  static const std::vector<TSeriesRow> rows = [] {
    std::vector<TSeriesRow> out;
    TabulateSeries(kA, kB, kH, 10,
                   [&](const TSeriesRow &row) { out.push_back(row); });
    return out;
  }();
  for (auto _ : state) {
    for (const TSeriesRow &row : rows) {
      auto cells = CellTexts(row, ",");
      benchmark::DoNotOptimize(cells);
    }
  }
  state.counters["ns/row"] =
      benchmark::Counter(static_cast<double>(rows.size()),
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
}
BENCHMARK(CellTextsOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void OneRowOfAMillionTerms(benchmark::State &state) {
  for (auto _ : state) {
    TabulateSeries(0.5f, 0.5f, 1.0f, 1000000, [](const TSeriesRow &row) {
      benchmark::DoNotOptimize(row);
    });
  }
}
BENCHMARK(OneRowOfAMillionTerms)->Unit(benchmark::kMillisecond);

std::int64_t SerialRows(const Walk &w) {
  std::int64_t rows = 0;
  TabulateSeries(w.a, w.b, w.h, w.n, [&](const TSeriesRow &row) {
    benchmark::DoNotOptimize(row);
    ++rows;
  });
  return rows;
}

// The engine's walk as the window takes it: wait, take what is ready
// straight from the engine's blocks, until the end.
std::int64_t EngineRows(WalkEngine &engine, const Walk &w) {
  engine.Start({w.a, w.b, w.h, w.n, {}});
  std::int64_t count = 0;
  const auto sink = [&](float, const RowValues *rows, std::size_t n) {
    benchmark::DoNotOptimize(rows);
    count += static_cast<std::int64_t>(n);
  };
  bool more = true;
  while (more) {
    engine.WaitFor(std::chrono::seconds(60));
    more = engine.Take(sink);
  }
  return engine.Error() ? -1 : count;
}

// Each iteration runs the serial walk and then `parallel` (the rows it gave,
// -1 on an error) on the same rows, so that both meet the same load of a
// shared machine; the time reported is the parallel one's.
template <class Parallel>
void AgainstSerial(benchmark::State &state, const Walk &w, int threads,
                   Parallel parallel) {
  using Clock = std::chrono::steady_clock;
  double serial = 0, together = 0, bestSerial = 1e9, bestParallel = 1e9;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const std::int64_t serialRows = SerialRows(w);
    const auto t1 = Clock::now();
    const std::int64_t parallelRows = parallel();
    const auto t2 = Clock::now();
    if (serialRows != w.rows || parallelRows != w.rows)
      state.SkipWithError("a walk went wrong");
    const double s = std::chrono::duration<double>(t1 - t0).count();
    const double p = std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(p);
    serial += s;
    together += p;
    bestSerial = std::min(bestSerial, s);
    bestParallel = std::min(bestParallel, p);
  }
  state.counters["threads"] = threads;
  state.counters["serial ms"] =
      1e3 * serial / static_cast<double>(state.iterations());
  state.counters["ratio"] = together / serial;
  state.counters["best ratio"] = bestParallel / bestSerial;
}

// The pool is started once, outside the timing, as the window keeps one
// engine for the program's life.
void EngineAgainstSerial(benchmark::State &state, const Walk &w, int threads) {
  WalkEngine engine(threads);
  AgainstSerial(state, w, engine.Threads(),
                [&] { return EngineRows(engine, w); });
}

void KnownXAgainstSerial(benchmark::State &state, const Walk &w, int threads) {
  KnownXSplit split(w.a, w.b, w.h, w.n, threads);
  AgainstSerial(state, w, threads, [&] { return split.Run(); });
}

// Thread counts measured: every usable CPU, two, one.
std::vector<int> EngineThreads() {
  std::vector<int> counts = {UsableCpus(), 2, 1};
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  return counts;
}

void RegisterEngineBenchmarks() {
  const std::pair<const Walk *, int> walks[] = {{&kMillionRows, 5},
                                                {&kLongRows, 3}};
  for (const auto &[w, iterations] : walks)
    for (int threads : EngineThreads())
      benchmark::RegisterBenchmark(("Engine" + std::string(w->name) +
                                    "/threads:" + std::to_string(threads))
                                       .c_str(),
                                   EngineAgainstSerial, *w, threads)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(iterations)
          ->UseManualTime();
  for (const auto &[w, iterations] : walks)
    benchmark::RegisterBenchmark(("KnownX" + std::string(w->name) +
                                  "/threads:" + std::to_string(UsableCpus()))
                                     .c_str(),
                                 KnownXAgainstSerial, *w, UsableCpus())
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations)
        ->UseManualTime();
}

// The rows of the two walks computed by the x87's arithmetic and by
// SoftExtended, the very code of the walk's rows with each type (x86-64
// only): the price of the software where the CPU has no x87. Goal: at most
// 2 times the x87's.
template <class E> void RowsWith(benchmark::State &state, const Walk &w) {
  std::vector<float> xs;
  TabulateSeries(w.a, w.a + (w.b - w.a) / 10, w.h, 0,
                 [&](const TSeriesRow &row) { xs.push_back(row.x); });
  for (auto _ : state) {
    for (const float x : xs)
      benchmark::DoNotOptimize(RowValuesWith<E>(x, w.n, ","));
  }
  state.counters["ns/row"] =
      benchmark::Counter(static_cast<double>(xs.size()),
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
}
#if defined(__x86_64__) && LDBL_MANT_DIG == 64
void X87Rows(benchmark::State &state, const Walk &w) {
  RowsWith<long double>(state, w);
}
void SoftRows(benchmark::State &state, const Walk &w) {
  RowsWith<SoftExtended>(state, w);
}
BENCHMARK_CAPTURE(X87Rows, MillionRows, kMillionRows)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK_CAPTURE(SoftRows, MillionRows, kMillionRows)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK_CAPTURE(X87Rows, LongRows, kLongRows)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK_CAPTURE(SoftRows, LongRows, kLongRows)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
#endif

// Keeps each benchmark's time per iteration so main can print the ratio, and
// the engine's ratios.
class Recorder : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> seconds;
  std::vector<std::string> engineLines;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      seconds[run.benchmark_name()] =
          run.real_accumulated_time / static_cast<double>(run.iterations);
      const auto ratio = run.counters.find("ratio");
      const auto best = run.counters.find("best ratio");
      if (ratio != run.counters.end() && best != run.counters.end()) {
        char line[160];
        std::snprintf(line, sizeof line, "%-32s %.3f (best of each %.3f)",
                      run.run_name.function_name.c_str(), ratio->second.value,
                      best->second.value);
        engineLines.push_back(line);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RegisterEngineBenchmarks();
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  std::printf("\nengine time / serial walk time, same rows, %d usable CPUs "
              "(KnownX: the machine's floor, no engine):\n",
              UsableCpus());
  for (const std::string &line : recorder.engineLines)
    std::printf("  %s\n", line.c_str());
  const auto walk = recorder.seconds.find("BareWalk/min_time:2.000");
  const auto texts = recorder.seconds.find("CellTextsOnly/min_time:2.000");
  const auto both = recorder.seconds.find("WalkWithTexts/min_time:2.000");
  if (walk != recorder.seconds.end() && texts != recorder.seconds.end())
    std::printf("texts / arithmetic per row: %.2f (goal: at most 1)\n",
                texts->second / walk->second);
  if (walk != recorder.seconds.end() && both != recorder.seconds.end())
    std::printf("walk with texts / bare walk: %.2f\n",
                both->second / walk->second);
  // Each type's time for the rows, found by the start of its name.
  const auto secondsOf = [&](const std::string &start) {
    const auto found = recorder.seconds.lower_bound(start);
    return found != recorder.seconds.end() &&
                   found->first.compare(0, start.size(), start) == 0
               ? found->second
               : 0.0;
  };
  for (const char *rows : {"MillionRows", "LongRows"}) {
    const double x87 = secondsOf(std::string("X87Rows/") + rows);
    const double soft = secondsOf(std::string("SoftRows/") + rows);
    if (x87 > 0 && soft > 0)
      std::printf("SoftExtended / x87 rows, %s: %.2f (goal: at most 2)\n", rows,
                  soft / x87);
  }
  benchmark::Shutdown();
}
