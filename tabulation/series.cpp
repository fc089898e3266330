#include "tabulation/series.h"

#include "tabulation/errors.h"
#include "tabulation/messages.h"

#include <cmath>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "the walk needs the x87 extended long double of x86-64");

namespace {

constexpr std::int64_t kPollEvery = 1 << 16;

float ComputeY(float x, std::string_view sep) {
  // x * atan(x): atan of the double x, the product formed and kept in extended.
  const long double t =
      x * static_cast<long double>(std::atan(static_cast<double>(x)));
  // pow(x, 2) + 1 in extended; sqrt and log take and give doubles.
  const long double q =
      static_cast<long double>(std::pow(static_cast<double>(x), 2.0)) + 1.0L;
  const double root = std::sqrt(static_cast<double>(q));
  const double logarithm = std::log(root);
  // The difference in extended, stored as single.
  const float y = static_cast<float>(t - static_cast<long double>(logarithm));
  if (std::isinf(y))
    throw ERangeError(message::YBeyondSingle(x, sep));
  return y;
}

} // namespace

SeriesWalk::SeriesWalk(float a, float b, float h, std::int32_t n,
                       std::string_view decimalSeparator)
    : a_(a), h_(h),
      // b + h in extended, not rounded back to single.
      end_(static_cast<long double>(b) + h), n_(n),
      separator_(decimalSeparator), x_(a) {}

bool SeriesWalk::SumSeries(float x, float &s) {
  s = 0.0f;
  int sign = 1;
  for (std::int64_t k = 1; k <= n_; ++k) {
    if (poll_ && k % kPollEvery == 0) {
      termsDone_ = k;
      if (!poll_())
        return false;
    }
    // A fresh pow for every power, x and 2k passed as doubles.
    const double p =
        std::pow(static_cast<double>(x), static_cast<double>(2 * k));
    if (std::isinf(p))
      throw ERangeError(message::PowerBeyondDouble(x, 2 * k, separator_));
    // 2k(2k - 1) in 64 bits: exact for every k an int32 n allows.
    const auto d = static_cast<std::uint64_t>(2 * k) *
                   static_cast<std::uint64_t>(2 * k - 1);
    const long double term =
        static_cast<long double>(p) * sign / static_cast<long double>(d);
    // The sum formed in extended, stored as single: one rounding per term.
    s = static_cast<float>(s + term);
    if (std::isinf(s))
      throw ERangeError(message::SBeyondSingle(x, separator_));
    sign = -sign;
  }
  return true;
}

void SeriesWalk::Advance() {
  // x + h formed in extended, stored as single.
  const float next = static_cast<float>(x_ + static_cast<long double>(h_));
  if (std::isinf(next))
    throw ERangeError(message::NextXBeyondSingle(x_, h_, separator_));
  if (!(next > x_))
    throw EStepError(message::StepStalls(x_, h_, separator_, typedStep_));
  x_ = next;
}

bool SeriesWalk::Next(TSeriesRow &row) {
  if (ended_)
    return false;
  if (rows_ == 0) {
    if (!(end_ > x_)) {
      ended_ = true;
      return false;
    }
    const float second = static_cast<float>(x_ + static_cast<long double>(h_));
    if (!(second > x_)) {
      ended_ = true;
      throw EStepError(
          message::StepDoesNotStart(a_, h_, separator_, typedStep_));
    }
  } else {
    try {
      Advance();
    } catch (...) {
      ended_ = true;
      throw;
    }
    if (!(end_ > x_)) {
      ended_ = true;
      return false;
    }
  }

  try {
    termsDone_ = 0;
    row.x = x_;
    row.y = ComputeY(x_, separator_);
    if (!SumSeries(x_, row.s)) {
      ended_ = true;
      return false;
    }
  } catch (...) {
    ended_ = true;
    throw;
  }
  // |y - s|: the difference of the singles in extended, stored as double.
  row.diff =
      std::fabs(static_cast<double>(static_cast<long double>(row.y) - row.s));
  ++rows_;
  return true;
}

double SeriesWalk::Progress() const {
  const long double span = end_ - a_;
  if (!(span > 0))
    return 1.0;
  // Within a long row, the share of its terms summed counts as part of a
  // step.
  const long double inRow =
      n_ > 0 ? static_cast<long double>(termsDone_) / n_ : 0.0L;
  const long double done =
      (x_ - static_cast<long double>(a_) + inRow * h_) / span;
  return done < 0 ? 0.0 : done > 1 ? 1.0 : static_cast<double>(done);
}

void TabulateSeries(float a, float b, float h, std::int32_t n,
                    const std::function<void(const TSeriesRow &)> &onRow) {
  SeriesWalk walk(a, b, h, n);
  TSeriesRow row;
  while (walk.Next(row))
    onRow(row);
}
