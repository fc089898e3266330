// The walk's arithmetic against the cost of its texts. The goal: formatting
// the four cell texts of a row costs no more than computing the row at n = 10.

#include "tabulation/series.h"
#include "tabulation/rowtexts.h"
#include "tabulation/texts.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr float kA = 0.0f, kB = 1.0f, kH = 0.000001f;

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

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  const auto walk = recorder.seconds.find("BareWalk/min_time:2.000");
  const auto texts = recorder.seconds.find("CellTextsOnly/min_time:2.000");
  const auto both = recorder.seconds.find("WalkWithTexts/min_time:2.000");
  if (walk != recorder.seconds.end() && texts != recorder.seconds.end())
    std::printf("\ntexts / arithmetic per row: %.2f (goal: at most 1)\n",
                texts->second / walk->second);
  if (walk != recorder.seconds.end() && both != recorder.seconds.end())
    std::printf("walk with texts / bare walk: %.2f\n",
                both->second / walk->second);
  benchmark::Shutdown();
}
