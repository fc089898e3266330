#include "tabulation/series.h"

#include "tabulation/errors.h"
#include "tabulation/messages.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The row's arithmetic, written once for the x87's long double and for
// SoftExtended: the walk runs it with Extended, the tests and the benchmark
// with both.
template <class E> float ComputeY(float x, std::string_view sep) {
  // x * atan(x): atan of the double x, the product formed and kept in extended.
  const E t = x * static_cast<E>(std::atan(static_cast<double>(x)));
  // pow(x, 2) + 1 in extended; sqrt and log take and give doubles.
  const E q = static_cast<E>(std::pow(static_cast<double>(x), 2.0)) + 1.0;
  const double root = std::sqrt(static_cast<double>(q));
  const double logarithm = std::log(root);
  // The difference in extended, stored as single.
  const float y = static_cast<float>(t - static_cast<E>(logarithm));
  if (std::isinf(y))
    throw ERangeError(message::YBeyondSingle(x, sep));
  return y;
}

template <class E>
bool ContinueRowIn(RowInProgress &row, std::int32_t n, std::int64_t count,
                   std::string_view separator) {
  const float x = row.row.x;
  float s = row.row.s;
  int sign = row.sign;
  const std::int64_t last = std::min<std::int64_t>(n, row.terms + count);
  std::int64_t k = row.terms + 1;
  for (; k <= last; ++k) {
    // A fresh pow for every power, x and 2k passed as doubles.
    const double p =
        std::pow(static_cast<double>(x), static_cast<double>(2 * k));
    if (std::isinf(p))
      throw ERangeError(message::PowerBeyondDouble(x, 2 * k, separator));
    // 2k(2k - 1) in 64 bits: exact for every k an int32 n allows.
    const auto d = static_cast<std::uint64_t>(2 * k) *
                   static_cast<std::uint64_t>(2 * k - 1);
    const E term = static_cast<E>(p) * sign / static_cast<E>(d);
    // The sum formed in extended, stored as single: one rounding per term.
    s = static_cast<float>(s + term);
    if (std::isinf(s))
      throw ERangeError(message::SBeyondSingle(x, separator));
    sign = -sign;
  }
  row.row.s = s;
  row.sign = sign;
  row.terms = k - 1;
  if (row.terms < n)
    return false;
  row.row.diff = RowDiff(row.row.y, row.row.s);
  return true;
}

} // namespace

template <class E>
RowValues RowValuesWith(float x, std::int32_t n, std::string_view separator) {
  RowInProgress row;
  row.row = {x, ComputeY<E>(x, separator), 0.0f, 0.0};
  ContinueRowIn<E>(row, n, n, separator);
  return {row.row.y, row.row.s};
}

template RowValues RowValuesWith<SoftExtended>(float, std::int32_t,
                                               std::string_view);
#if defined(__x86_64__) && LDBL_MANT_DIG == 64
template RowValues RowValuesWith<long double>(float, std::int32_t,
                                              std::string_view);
#endif

Extended WalkEnd(float b, float h) {
  // b + h in extended, not rounded back to single.
  return static_cast<Extended>(b) + h;
}

float GreatestSingleBelow(Extended end) {
  if (!(end > -ExtendedInfinity()))
    return std::numeric_limits<float>::quiet_NaN();
  float below = static_cast<float>(end); // the nearest single, or infinity
  while (!(below < end))
    below = std::nextafter(below, -std::numeric_limits<float>::infinity());
  return below;
}

bool FirstRowDue(float a, float h, Extended end, std::string_view separator,
                 std::string_view typedStep) {
  if (!(end > a))
    return false;
  const float second = NextX(a, h);
  if (!(second > a))
    throw EStepError(message::StepDoesNotStart(a, h, separator, typedStep));
  return true;
}

bool StepToNextRow(float &x, float h, Extended end, std::string_view separator,
                   std::string_view typedStep) {
  const float next = NextX(x, h);
  if (std::isinf(next)) {
    // Beyond single: an error only where a row would still be due.
    if (x + static_cast<Extended>(h) < end)
      throw ERangeError(message::NextXBeyondSingle(x, h, separator));
    return false;
  }
  if (!(next > x))
    throw EStepError(message::StepStalls(x, h, separator, typedStep));
  if (!(end > next))
    return false;
  x = next;
  return true;
}

RowInProgress BeginRow(float x, std::string_view separator) {
  RowInProgress row;
  row.row.x = x;
  row.row.y = ComputeY<Extended>(x, separator);
  row.row.s = 0.0f;
  return row;
}

bool ContinueRow(RowInProgress &row, std::int32_t n, std::int64_t count,
                 std::string_view separator) {
  return ContinueRowIn<Extended>(row, n, count, separator);
}

double WalkShare(float a, float h, Extended end, float x, double rowShare) {
  const Extended span = end - a;
  if (!(span > 0))
    return 1.0;
  Extended at = x - static_cast<Extended>(a);
  if (rowShare > 0)
    at += rowShare * static_cast<Extended>(h);
  const Extended done = at / span;
  // NaN (an infinite a or h) fails both tests and counts as nothing done.
  if (!(done > 0))
    return 0.0;
  return done < 1 ? static_cast<double>(done) : 1.0;
}

SeriesWalk::SeriesWalk(float a, float b, float h, std::int32_t n,
                       std::string_view decimalSeparator)
    : a_(a), h_(h), end_(WalkEnd(b, h)), n_(n), separator_(decimalSeparator),
      x_(a) {}

bool SeriesWalk::BeginNextRow() {
  const bool due = started_
                       ? StepToNextRow(x_, h_, end_, separator_, typedStep_)
                       : FirstRowDue(a_, h_, end_, separator_, typedStep_);
  started_ = true;
  if (!due) {
    ended_ = complete_ = true;
    return false;
  }
  row_ = BeginRow(x_, separator_);
  inRow_ = true;
  return true;
}

bool SeriesWalk::Next(TSeriesRow &row) {
  return Next(row, std::numeric_limits<std::int64_t>::max());
}

bool SeriesWalk::Next(TSeriesRow &row, std::int64_t terms) {
  if (ended_)
    return false;
  try {
    if (!inRow_ && !BeginNextRow())
      return false;
    for (std::int64_t summed = 0;
         !ContinueRow(row_, n_, kTermsPerPoll, separator_);) {
      if (poll_ && !poll_()) {
        ended_ = true;
        return false;
      }
      summed += kTermsPerPoll;
      if (summed >= terms)
        return false;
    }
  } catch (...) {
    ended_ = true;
    throw;
  }
  inRow_ = false;
  row = row_.row;
  ++rows_;
  return true;
}

double SeriesWalk::Progress() const {
  if (complete_)
    return 1.0;
  // Within a long row, the share of its terms summed counts as part of a
  // step; a finished row as a whole step.
  const double rowShare =
      inRow_ ? (n_ > 0 ? static_cast<double>(row_.terms) / n_ : 0.0)
             : (rows_ > 0 ? 1.0 : 0.0);
  return WalkShare(a_, h_, end_, x_, rowShare);
}

void TabulateSeries(float a, float b, float h, std::int32_t n,
                    const std::function<void(const TSeriesRow &)> &onRow) {
  SeriesWalk walk(a, b, h, n);
  TSeriesRow row;
  while (walk.Next(row))
    onRow(row);
}
