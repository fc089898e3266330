/*
 * Cuts an index range into bounds and calls one function per pair of neighbouring bounds, on
 * threads joined before the call returns. Each part has its own slot for an exception, so the
 * threads need no lock, and the caller reads the slots only after the join. An atomic pointer to a
 * test's predicate can make chosen thread starts fail.
 */
#include "parallel/foreachrange.h"

#include "parallel/sizedthread.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <utility>

namespace {
// Set by FailingThreadStarts only.
std::atomic<const std::function<bool(std::size_t)> *> failingStarts{nullptr};
} // namespace

std::vector<std::int64_t> SplitRange(std::int64_t count, int parts) {
  if (count <= 0)
    return {0};
  const std::int64_t n = std::clamp<std::int64_t>(parts, 1, count);
  std::vector<std::int64_t> bounds(static_cast<std::size_t>(n + 1));
  // Rounding each bound down on its own spreads the remainder: count 10 in 3 parts gives 0, 3, 6,
  // 10.
  for (std::int64_t p = 0; p <= n; ++p)
    bounds[static_cast<std::size_t>(p)] = count * p / n;
  return bounds;
}

void ForEachRange(std::int64_t count, int parts, const RangePart &part) {
  ForEachRange(SplitRange(count, parts), part);
}

void ForEachRange(std::span<const std::int64_t> bounds, const RangePart &part) {
  if (bounds.size() < 2)
    return;
  const std::size_t parts = bounds.size() - 1;
  std::vector<std::exception_ptr> errors(parts);
  const auto run = [&](std::size_t p) noexcept {
    try {
      part(p, bounds[p], bounds[p + 1]);
    } catch (...) {
      errors[p] = std::current_exception();
    }
  };
  if (parts == 1) {
    run(0);
  } else {
    // Loaded once, so one call consults the same predicate for every part.
    const auto *fails = failingStarts.load(std::memory_order_acquire);
    std::vector<std::size_t> unstarted;
    unstarted.reserve(parts);
    // Declared inside this block, after errors and run, which the threads use by reference: they
    // are joined before either goes, even when an exception leaves the loop.
    std::vector<SizedThread> threads;
    threads.reserve(parts);
    for (std::size_t p = 0; p < parts; ++p) {
      try {
        if (fails != nullptr && (*fails)(p)) // what std::thread throws then
          throw std::system_error(
              std::make_error_code(std::errc::resource_unavailable_try_again));
        threads.emplace_back(kPartStackBytes, "range part",
                             [&run, p](std::stop_token) { run(p); });
      } catch (const std::system_error &) {
        unstarted.push_back(p); // run below, while the others run
      }
    }
    for (const std::size_t p : unstarted)
      run(p);
  } // the threads join here
  for (const std::exception_ptr &error : errors)
    if (error != nullptr)
      std::rethrow_exception(error);
}

FailingThreadStarts::FailingThreadStarts(
    std::function<bool(std::size_t part)> fails)
    : fails_(std::move(fails)) {
  failingStarts.store(&fails_, std::memory_order_release);
}

FailingThreadStarts::~FailingThreadStarts() {
  failingStarts.store(nullptr, std::memory_order_release);
}
