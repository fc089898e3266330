#pragma once

// What the benchmarks measure the walk engine and the window's click
// against, beside the serial walk.

#include "tabulation/series.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <stop_token>
#include <thread>
#include <vector>

// The machine's floor for a walk: its rows on `threads` threads, each on a
// CPU of its own, taking pieces the size of the engine's blocks from a list
// of x made beforehand, with no engine: nothing cut, ordered or handed over.
class KnownXSplit {
public:
  KnownXSplit(float a, float b, float h, std::int32_t n, int threads)
      : n_(n), piece_(std::clamp<std::size_t>(
                   16384 / static_cast<std::size_t>(std::max(n, 1)), 1, 2048)) {
    try {
      TabulateSeries(a, b, h, n,
                     [&](const TSeriesRow &row) { xs_.push_back(row.x); });
    } catch (const std::exception &) {
      // the rows before the error
    }
    for (int i = 0; i < threads; ++i)
      threads_.emplace_back(
          [this, i, threads](std::stop_token stop) { Share(stop, i); });
  }
  ~KnownXSplit() {
    for (std::jthread &t : threads_)
      t.request_stop();
    round_.fetch_add(1);
    round_.notify_all();
  }
  // The rows computed.
  std::int64_t Run() {
    next_.store(0);
    left_.store(static_cast<int>(threads_.size()));
    round_.fetch_add(1);
    round_.notify_all();
    for (int left = left_.load(); left != 0; left = left_.load())
      left_.wait(left);
    return static_cast<std::int64_t>(xs_.size());
  }

private:
  void Share(std::stop_token stop, int i) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(i % CPU_SETSIZE, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
    for (std::uint64_t seen = 0;;) {
      round_.wait(seen);
      seen = round_.load();
      if (stop.stop_requested())
        return;
      for (std::size_t begin = next_.fetch_add(piece_); begin < xs_.size();
           begin = next_.fetch_add(piece_)) {
        const std::size_t end = std::min(xs_.size(), begin + piece_);
        for (std::size_t k = begin; k < end; ++k) {
          RowInProgress row = BeginRow(xs_[k], ",");
          while (!ContinueRow(row, n_, kTermsPerPoll, ","))
            ;
          benchmark::DoNotOptimize(row.row);
        }
      }
      if (left_.fetch_sub(1) == 1)
        left_.notify_one();
    }
  }

  const std::int32_t n_;
  const std::size_t piece_;
  std::vector<float> xs_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::uint64_t> round_{0};
  std::atomic<int> left_{0};
  std::vector<std::jthread> threads_; // last: joined first
};
