#pragma once

// The walk of the exercise: x runs from a in steps of h while x < b + h, and
// every x gives Y(x) = x*arctg x - ln sqrt(1 + x^2), its n-term power series
// S(x) and |Y - S|.
//
// The roundings are part of the result: x, Y and S are singles, the bound
// b + h and the intermediate sums are x87 extended, the library functions are
// the double ones. Rows come out bit for bit the same on every run.
//
// No input makes a walk endless or lets an infinity into a row: a step that
// cannot move x forward and a value beyond its type's range raise
// EStepError and ERangeError (tabulation/errors.h), after the rows already
// delivered.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct TSeriesRow {
  float x;
  float y;
  float s;
  double diff;
};

// Calls onRow once per row, in increasing x; each call returns before the
// next row is computed. Numbers in error messages are written with a comma.
void TabulateSeries(float a, float b, float h, std::int32_t n,
                    const std::function<void(const TSeriesRow &)> &onRow);

// The same walk, one row per call of Next(), for callers that interleave it
// with other work.
class SeriesWalk {
public:
  // decimalSeparator is used for the numbers in error messages only.
  SeriesWalk(float a, float b, float h, std::int32_t n,
             std::string_view decimalSeparator = ",");

  // Computes the next row into `row`; false when the walk has ended.
  bool Next(TSeriesRow &row);

  // Called every 65536 series terms while a row with a large n is summed;
  // returning false abandons the walk (Next() then returns false).
  void SetPoll(std::function<bool()> poll) { poll_ = std::move(poll); }

  // The text the user typed for h: the messages of a step that cannot move
  // x quote it, since h's single may read differently ("1e-50" is 0).
  void SetTypedStep(std::string_view text) { typedStep_ = text; }

  // How far the walk has come from a towards b + h, from 0 to 1.
  double Progress() const;

  // The number of rows delivered so far.
  std::int64_t Rows() const { return rows_; }

private:
  void Advance();
  bool SumSeries(float x, float &s);

  float a_, h_;
  long double end_; // b + h in extended, the bound every x is tested against
  std::int32_t n_;
  std::string separator_;
  std::string typedStep_; // for messages only; empty when not known
  std::function<bool()> poll_;
  float x_;
  std::int64_t termsDone_ = 0; // of the row being summed, as last polled
  std::int64_t rows_ = 0;
  bool ended_ = false;
};
