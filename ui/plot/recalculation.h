#pragma once

// The walk's rows at chosen x for a number of terms of their own, computed
// on worker threads for the plot's n field: the GUI thread starts a
// computation and hears of its end through a callback; a new Start() or
// Cancel() abandons the one running (a row of many terms is left within
// 65536 terms, so that takes milliseconds).
//
// Each row is the walk's own arithmetic, bit for bit: RowWithTerms runs a
// walk of one row. When the core offers the computation of a single row on
// its own, RowWithTerms is the one place to call it instead.

#include "parallel/sizedthread.h"
#include "tabulation/series.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// The row of the walk at `x` with `n` terms; nullopt when `keepGoing`, asked
// every 65536 terms, returns false. Throws the walk's ERangeError.
std::optional<TSeriesRow> RowWithTerms(float x, std::int32_t n,
                                       const std::function<bool()> &keepGoing,
                                       std::string_view decimalSeparator);

class Recalculation {
public:
  struct Result {
    std::vector<TSeriesRow> rows; // one per x, in the order given
    std::string error;            // the walk's message; no rows then
  };
  // Runs on a worker thread when a computation ends; not for one abandoned
  // before its last row (one abandoned just after may still report).
  using Done = std::function<void(Result)>;

  Recalculation();
  ~Recalculation(); // abandons the running computation and waits for it
  Recalculation(const Recalculation &) = delete;
  Recalculation &operator=(const Recalculation &) = delete;

  // Abandons the running computation and starts computing the rows at `xs`
  // with `n` terms, on up to one thread per core.
  void Start(std::vector<float> xs, std::int32_t n,
             std::string decimalSeparator, Done done);
  void Cancel();

  bool Running() const;
  // The share of the rows of the running computation done, 0 to 1.
  double Progress() const;

private:
  struct Job;
  static void Run(const std::stop_token &stop, Job &job);

  std::shared_ptr<Job> job_;
  SizedThread worker_;
};
