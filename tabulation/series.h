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
//
// The steps of the walk (the x sequence, a row, the share done) are also
// offered one by one, so that the parallel engine (tabulation/walkengine.h)
// runs the very code SeriesWalk runs. Numbers in their error messages are
// written with the decimal separator passed in.

#include "tabulation/extended.h"

#include <cmath>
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

// Series terms between two looks at a poll or a cancel within a long row.
constexpr std::int64_t kTermsPerPoll = std::int64_t{1} << 16;

// The bound every x is tested against: b + h in extended, not rounded back
// to single.
Extended WalkEnd(float b, float h);

// The greatest single below end, so that end > x reads x <= it for every
// single x: a test that a loop keeps in single registers. NaN when no single
// is below end.
float GreatestSingleBelow(Extended end);

// Whether the walk from x = a has a first row (a < end). EStepError when it
// has but a + h rounds back to a or below: the walk would never end.
// typedStep, when known, is h as the user typed it, for the message.
bool FirstRowDue(float a, float h, Extended end, std::string_view separator,
                 std::string_view typedStep = {});

// The x after x: x + h formed in extended, stored as single. Every x of a
// walk after its first is made by this one step.
inline float NextX(float x, float h) {
  return static_cast<float>(x + static_cast<Extended>(h));
}

// |y - s| of a row: the difference of the singles in extended, stored as
// double. A row's diff is made by this one step, so that it can be formed
// again from y and s alone.
inline double RowDiff(float y, float s) {
  return std::fabs(
      static_cast<double>(static_cast<Extended>(y) - static_cast<Extended>(s)));
}

// What a row holds of its own: its x follows from the walk's steps (NextX)
// and its diff from RowDiff, so that rows on their way or kept need only
// this, a third of a TSeriesRow.
struct RowValues {
  float y;
  float s;
};

// The row of x with these values.
inline TSeriesRow RowOf(float x, RowValues values) {
  return {x, values.y, values.s, RowDiff(values.y, values.s)};
}

// Steps x to the x of the next row: false, x unchanged, when no row is due
// any more. EStepError when x + h rounds back to x; ERangeError when the next
// x lies beyond the single range while it would still be below end (a row
// would be due that a single cannot hold).
bool StepToNextRow(float &x, float h, Extended end, std::string_view separator,
                   std::string_view typedStep = {});

// A row being computed: x and y are in, s holds its first `terms` terms.
struct RowInProgress {
  TSeriesRow row;
  std::int64_t terms = 0;
  int sign = 1;
};

// Starts the row of x with its Y. ERangeError when Y(x) is beyond single.
RowInProgress BeginRow(float x, std::string_view separator);

// Sums at most `count` more of the n series terms (none when n < 1); true
// when the row is finished, its s and diff filled in. ERangeError when a
// power leaves the double range or S the single range.
bool ContinueRow(RowInProgress &row, std::int32_t n, std::int64_t count,
                 std::string_view separator);

// How far a walk has come from a towards end when it is at the row of x,
// rowShare (0..1) of that row done: always within [0, 1], 0 where the
// arithmetic gives no number (a = -inf, an infinite step), 1 when the walk
// has no span at all.
double WalkShare(float a, float h, Extended end, float x, double rowShare);

// The y and s of the row of x, computed with the arithmetic of E: the
// x87's long double (on x86-64 only) or SoftExtended, whichever Extended
// is; for the tests and the benchmark that hold one against the other.
template <class E>
RowValues RowValuesWith(float x, std::int32_t n, std::string_view separator);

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

  // Like Next(), but returns false, the walk not ended, once about `terms`
  // series terms of a long row were summed in this call (whole polls of
  // kTermsPerPoll, at least one); the next call goes on with that row.
  bool Next(TSeriesRow &row, std::int64_t terms);

  // Whether the walk has ended: completed, refused, stopped by an error or
  // abandoned by the poll.
  bool Ended() const { return ended_; }

  // Called every kTermsPerPoll series terms while a row with a large n is
  // summed; returning false abandons the walk (Next() then returns false).
  void SetPoll(std::function<bool()> poll) { poll_ = std::move(poll); }

  // The text the user typed for h: the messages of a step that cannot move
  // x quote it, since h's single may read differently ("1e-50" is 0).
  void SetTypedStep(std::string_view text) { typedStep_ = text; }

  // How far the walk has come from a towards b + h, from 0 to 1 (1 once it
  // has completed), for every input.
  double Progress() const;

  // The number of rows delivered so far.
  std::int64_t Rows() const { return rows_; }

private:
  bool BeginNextRow();

  float a_, h_;
  Extended end_; // b + h in extended, the bound every x is tested against
  std::int32_t n_;
  std::string separator_;
  std::string typedStep_; // for messages only; empty when not known
  std::function<bool()> poll_;
  float x_;
  RowInProgress row_{}; // the row being summed, while inRow_
  std::int64_t rows_ = 0;
  bool started_ = false, inRow_ = false, ended_ = false, complete_ = false;
};
