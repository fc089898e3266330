// The walk's arithmetic against the cost of its texts, and the parallel
// engine against the serial walk. Goals: formatting the four cell texts of a
// row costs no more than computing the row at n = 10; the engine takes, as a
// share of the serial walk's time for the same rows, at most 0.12 (million
// short rows) and 0.08 (long rows) on 15 cores, 0.6 and 0.55 on two threads,
// 1.1 on one thread.

#include "tabulation/rowtexts.h"
#include "tabulation/series.h"
#include "tabulation/texts.h"
#include "tabulation/walkengine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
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

void SerialLongRows(benchmark::State &state) {
  const Walk &w = kLongRows;
  for (auto _ : state) {
    std::int64_t rows = 0;
    TabulateSeries(w.a, w.b, w.h, w.n, [&](const TSeriesRow &row) {
      benchmark::DoNotOptimize(row);
      ++rows;
    });
    if (rows != w.rows)
      state.SkipWithError("wrong number of rows");
  }
}
BENCHMARK(SerialLongRows)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The engine's walk as a headless consumer takes it: wait, take what is
// ready, until the end. The pool is started once, outside the timing.
void EngineWalk(benchmark::State &state, const Walk &w, int threads) {
  WalkEngine engine(threads);
  std::vector<TSeriesRow> rows;
  for (auto _ : state) {
    engine.Start(w.a, w.b, w.h, w.n);
    std::int64_t count = 0;
    bool more = true;
    while (more) {
      engine.WaitFor(std::chrono::seconds(60));
      rows.clear();
      more = engine.Take(rows);
      count += static_cast<std::int64_t>(rows.size());
      benchmark::DoNotOptimize(rows.data());
    }
    if (count != w.rows || engine.Error())
      state.SkipWithError("the engine's walk went wrong");
  }
  state.counters["threads"] = engine.Threads();
}

std::string EngineName(const Walk &w, int threads) {
  return std::string("Engine") + w.name + "/threads:" + std::to_string(threads);
}

// Thread counts measured: every usable CPU, two, one.
std::vector<int> EngineThreads() {
  std::vector<int> counts = {WalkEngine::UsableCpus(), 2, 1};
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  return counts;
}

void RegisterEngineBenchmarks() {
  for (const Walk *w : {&kMillionRows, &kLongRows})
    for (int threads : EngineThreads())
      benchmark::RegisterBenchmark(EngineName(*w, threads).c_str(), EngineWalk,
                                   *w, threads)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(2.0)
          ->UseRealTime();
}

// Keeps each benchmark's time per iteration so main can print the ratio.
class Recorder : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      seconds[run.benchmark_name()] =
          run.real_accumulated_time / static_cast<double>(run.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
};

// Prints the engine's time over the serial walk's for each thread count.
void PrintEngineRatios(const std::map<std::string, double> &seconds,
                       const Walk &w, const std::string &serial) {
  const auto base = seconds.find(serial);
  if (base == seconds.end())
    return;
  std::printf("engine / serial walk, %s (%lld rows, n = %d):", w.name,
              static_cast<long long>(w.rows), w.n);
  for (int threads : EngineThreads()) {
    const auto it =
        seconds.find(EngineName(w, threads) + "/min_time:2.000/real_time");
    if (it != seconds.end())
      std::printf("  %d threads %.3f", threads, it->second / base->second);
  }
  std::printf("\n");
}

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RegisterEngineBenchmarks();
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  std::printf("\nusable CPUs: %d\n", WalkEngine::UsableCpus());
  PrintEngineRatios(recorder.seconds, kMillionRows, "BareWalk/min_time:2.000");
  PrintEngineRatios(recorder.seconds, kLongRows,
                    "SerialLongRows/min_time:2.000");
  const auto walk = recorder.seconds.find("BareWalk/min_time:2.000");
  const auto texts = recorder.seconds.find("CellTextsOnly/min_time:2.000");
  const auto both = recorder.seconds.find("WalkWithTexts/min_time:2.000");
  if (walk != recorder.seconds.end() && texts != recorder.seconds.end())
    std::printf("texts / arithmetic per row: %.2f (goal: at most 1)\n",
                texts->second / walk->second);
  if (walk != recorder.seconds.end() && both != recorder.seconds.end())
    std::printf("walk with texts / bare walk: %.2f\n",
                both->second / walk->second);
  benchmark::Shutdown();
}
