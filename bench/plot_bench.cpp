// Thinning ten million rows for the plot, on one thread and on every core,
// against the bare walk that made the rows (the same run, the same rows).
// Goal: thinning on every core within 2 % of the bare walk's time.

#include "tabulation/series.h"
#include "ui/plot/decimation.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

std::vector<TSeriesRow> rows;
double walkSeconds = 0;

// a = 0, b = 1, h = 1E-7, n = 10: ten million rows, zeros among them.
void BareWalkTenMillionRows(benchmark::State &state) {
  for (auto _ : state) {
    rows.clear();
    rows.reserve(10'000'001);
    const auto start = std::chrono::steady_clock::now();
    TabulateSeries(0.0f, 1.0f, 1e-7f, 10,
                   [](const TSeriesRow &row) { rows.push_back(row); });
    walkSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
  }
  state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BareWalkTenMillionRows)->Unit(benchmark::kMillisecond)->Iterations(1);

void Thin(benchmark::State &state) {
  const int threads = static_cast<int>(state.range(0));
  const auto at = [](std::int64_t i) -> const TSeriesRow & {
    return rows[static_cast<std::size_t>(i)];
  };
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    PlotCurves thinned =
        ThinRows(static_cast<std::int64_t>(rows.size()), at, 2560, threads);
    seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
    benchmark::DoNotOptimize(thinned);
  }
  state.counters["per_walk"] = walkSeconds > 0 ? seconds / walkSeconds : 0;
}
// 1: one thread; 0: one per core.
BENCHMARK(Thin)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
