/*
 * Pins down the walk that tabulates Y(x), S(x) and their difference from a by steps of h: the bits
 * of its rows, how many come out, and when and with what message it fails. Walk() drains
 * TabulateSeries into a vector and suits runs that end normally. WalkUntil() drives a SeriesWalk
 * row by row, so the rows delivered before an exception survive beside its message. Tests of the
 * progress, the poll or the separator build a SeriesWalk themselves and install any poll before
 * the first Next().
 */
#include "tabulation/errors.h"
#include "tabulation/series.h"
#include "tabulation/shortest.h"
#include "tests/extendedliteral.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

// Each row is copied out of the callback. An exception from TabulateSeries passes through and the
// rows gathered so far are lost with the vector, so cases that expect an error use WalkUntil() or
// gather into a vector of their own.
std::vector<TSeriesRow> Walk(float a, float b, float h, std::int32_t n) {
  std::vector<TSeriesRow> rows;
  TabulateSeries(a, b, h, n, [&](const TSeriesRow &r) { rows.push_back(r); });
  return rows;
}

// Comparing bits tells 0.0 from -0.0, which == on floating values does not.
std::uint32_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }
std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Ten significant digits name a single uniquely.
float Single(const char *text) { return std::strtof(text, nullptr); }

TEST(Walk, DefaultInputsGiveTenRowsBitForBit) {
  struct Expected {
    const char *x, *y, *s, *diff;
  };
  const Expected table[] = {
      {"0.1000000015", "0.004991699941", "0.004991700407", "4.656612873e-10"},
      {"0.2000000030", "0.01986875571", "0.01986875571", "0.000000000e+00"},
      {"0.3000000119", "0.04434819520", "0.04434819147", "3.725290298e-09"},
      {"0.4000000060", "0.07799255103", "0.07799255103", "0.000000000e+00"},
      {"0.5", "0.1202520281", "0.1202520281", "0.000000000e+00"},
      {"0.6000000238", "0.1705093682", "0.1705093384", "2.980232239e-08"},
      {"0.7000000477", "0.2281201482", "0.2281195372", "6.109476089e-07"},
      {"0.8000000715", "0.2924446762", "0.2924342155", "1.046061516e-05"},
      {"0.9000000954", "0.3628702462", "0.3627429307", "1.273155212e-04"},
      {"1.0000001192", "0.4388246536", "0.4376425147", "1.182138920e-03"},
  };
  const auto rows = Walk(0.1f, 1.0f, 0.1f, 10);
  ASSERT_EQ(rows.size(), std::size(table));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    EXPECT_EQ(Bits(rows[i].x), Bits(Single(table[i].x)));
    EXPECT_EQ(Bits(rows[i].y), Bits(Single(table[i].y)));
    EXPECT_EQ(Bits(rows[i].s), Bits(Single(table[i].s)));
    // The difference of two singles is exact, so its bits follow from theirs.
    const double diff = std::fabs(static_cast<double>(Single(table[i].y)) -
                                  static_cast<double>(Single(table[i].s)));
    // The difference is kept as a double: rounding it to a single before the comparison would hide
    // a loss of precision in the walk.
    EXPECT_EQ(Bits(rows[i].diff), Bits(diff));
    // The printed form ties the table's last column to its y and s columns: in the first row
    // 0.004991700407 - 0.004991699941 gives 4.66e-10.
    char text[32];
    std::snprintf(text, sizeof text, "%.9e", rows[i].diff);
    EXPECT_STREQ(text, table[i].diff);
  }
}

TEST(Walk, RowCountFollowsTheExtendedBound) {
  struct Case {
    const char *name;
    float a, b, h;
    std::size_t rows;
  };
  // A row is due while x is strictly below b + h. With a = b = 0 and h = 1 the end is 1, so x = 0
  // is a row and x = 1 is not. From -1 to 1 by 0.5 the end is 1.5, giving -1, -0.5, 0, 0.5 and 1.
  // The cases with a zero or negative step expect no rows and no exception: where no row is due at
  // the start, the step is not complained about.
  const Case cases[] = {
      {"defaults", 0.1f, 1.0f, 0.1f, 10},
      {"overshoot below b + h still tabulated", 0.1f, 1.05f, 0.1f, 11},
      {"a just above b + h", 1.1f, 1.0f, 0.1f, 0},
      {"a far above b", 5.0f, 1.0f, 0.1f, 0},
      {"negative step with a >= b + h", 1.0f, 0.0f, -0.5f, 0},
      {"zero step with a = b", 1.0f, 1.0f, 0.0f, 0},
      {"single point", 0.0f, 0.0f, 1.0f, 1},
      {"across zero", -1.0f, 1.0f, 0.5f, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Walk(c.a, c.b, c.h, 10).size(), c.rows);
  }
  // The eleventh x lies above b = 1.05 but below b + h = 1.15, so it is still tabulated. Its
  // digits past 1.1 are the rounding gathered by adding 0.1f in single precision.
  EXPECT_EQ(Bits(Walk(0.1f, 1.05f, 0.1f, 10).back().x),
            Bits(Single("1.1000001431")));
}

// A loop tests a row due as x <= GreatestSingleBelow(end): it must answer
// as end > x does for every single x, at every kind of end.
TEST(Walk, GreatestSingleBelowTheEndAnswersAsTheEndDoes) {
  constexpr float kMax = std::numeric_limits<float>::max();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const Extended kLongInf = ExtendedInfinity();
  const Extended ends[] = {
      WalkEnd(1.0f, 0.1f),                            // between singles
      WalkEnd(1.0f, 0.0f),                            // a single
      Extended(1.0) + Extended(std::ldexp(1.0, -60)), // just above a single
      WalkEnd(16777216.0f, 1.0f),                     // a tie between singles
      Extended(2.0) - Extended(std::ldexp(1.0, -40)), // rounds up across 2
      EXTENDED(-1.1),                                 // negative, between
      Extended(0.0),
      Extended(-0.0),
      Extended(std::ldexp(1.0, -160)), // zeros and below the least single
      std::numeric_limits<float>::denorm_min(),
      Extended(-std::ldexp(1.0, -160)),
      kMax,
      EXTENDED(1e39),
      kLongInf, // the top of the range and beyond
      -kMax,
      EXTENDED(-1e39),
      -kLongInf, // the bottom and beyond
      ExtendedNaN(),
  };
  for (const Extended end : ends) {
    // For an end of minus infinity or NaN no x may be due, not even -kInf, and x <= below is false
    // for every x only when below is NaN. For an end of -kMax the answer has to be -kInf, the one
    // value still under it.
    const float below = GreatestSingleBelow(end);
    SCOPED_TRACE(testing::Message()
                 << "end " << ShortestText(end, ".") << ", below " << below);
    std::vector<float> xs = {0.0f,
                             -0.0f,
                             1.0f,
                             kMax,
                             -kMax,
                             kInf,
                             -kInf,
                             std::numeric_limits<float>::denorm_min(),
                             std::numeric_limits<float>::quiet_NaN()};
    // Three neighbours on each side of the answer catch a result that is off by one single in
    // either direction.
    float down = below, up = below;
    for (int k = 0; k < 3; ++k) {
      xs.push_back(down = std::nextafter(down, -kInf));
      xs.push_back(up = std::nextafter(up, kInf));
    }
    xs.push_back(below);
    // The end rounded to a single may land on the wrong side of it: 2 - 2^-40 rounds up to 2,
    // which is not below the end and must not count as due.
    xs.push_back(static_cast<float>(end));
    for (const float x : xs)
      EXPECT_EQ(end > x, x <= below) << "x " << x;
  }
}

TEST(Walk, NoTermsLeaveSZeroAndTheDifferenceEqualToY) {
  // A count of zero or less means an empty sum, and the least 32-bit value guards against
  // arithmetic on n that would overflow.
  for (std::int32_t n : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
    SCOPED_TRACE(n);
    for (const TSeriesRow &r : Walk(0.1f, 1.0f, 0.1f, n)) {
      // Bits are compared so that an empty sum has to be +0. The next check relies on y being
      // non-negative over this range, since the difference is an absolute value.
      EXPECT_EQ(Bits(r.s), Bits(0.0f));
      EXPECT_EQ(r.diff, static_cast<double>(r.y));
    }
  }
}

TEST(Walk, ZeroGivesZeroEverywhere) {
  const auto rows = Walk(0.0f, 0.0f, 1.0f, 10);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].y, 0.0f);
  EXPECT_EQ(rows[0].s, 0.0f);
  EXPECT_EQ(rows[0].diff, 0.0);
}

TEST(Walk, YAndSAreEvenInX) {
  // Starting and ending at x with a step of 1 puts the end at x + 1, so the first row is due for
  // either sign of x.
  const auto firstRow = [](float x) {
    SeriesWalk walk(x, x, 1.0f, 10);
    TSeriesRow row{};
    EXPECT_TRUE(walk.Next(row));
    return row;
  };
  for (float x : {0.1f, 0.3f, 0.7f, 1.0f, 1.5f, 3.25f, 1e-20f}) {
    SCOPED_TRACE(x);
    const TSeriesRow plus = firstRow(x), minus = firstRow(-x);
    EXPECT_EQ(Bits(plus.y), Bits(minus.y));
    EXPECT_EQ(Bits(plus.s), Bits(minus.s));
  }
}

TEST(Walk, DenominatorIsRightPastTheThirtyTwoBitRange) {
  // At x = 1 every power is 1, and 2k(2k - 1) for k = 32768 is 2^32 - 2^16:
  // wrapped to 32 bits it would add a term of -1/65536.
  const auto rows = Walk(1.0f, 1.0f, 1.0f, 40000);
  ASSERT_EQ(rows.size(), 1u);
  // The bound lies between the two outcomes: the first term left out is about 1 / (80002 * 80001)
  // = 1.6e-10, while one wrapped term of 1/65536 would shift S by about 1.5e-5.
  EXPECT_LT(rows[0].diff, 1e-6);
}

// What a walk delivered before it raised, and the message it raised.
struct Outcome {
  std::vector<TSeriesRow> rows;
  std::string error;
};

// typedH: the text typed for h, which the walk is told when it is not null.
template <typename Error>
Outcome WalkUntil(float a, float b, float h, std::int32_t n,
                  const char *typedH = nullptr) {
  SeriesWalk walk(a, b, h, n);
  if (typedH != nullptr)
    walk.SetTypedStep(typedH);
  Outcome out;
  // Only Error is caught, so an exception of another kind leaves the helper and fails the test
  // instead of passing for the expected one.
  try {
    for (TSeriesRow row; walk.Next(row);)
      out.rows.push_back(row);
    // Reached when Next() returns false, that is, when the walk ends or is abandoned without
    // throwing.
    ADD_FAILURE() << "the walk ended without an error";
  } catch (const Error &e) {
    out.error = e.what();
  }
  return out;
}

TEST(Walk, StepThatCannotMoveXIsRefusedBeforeAnyRow) {
  struct Case {
    const char *name;
    float a, h;
    const char *typed; // the text of h, when known
    const char *says;
  };
  // A row is due at the start of each case, otherwise the step would not be judged. For a = 1 and
  // h = 1e-10 that holds because the end, 1.0000000001, is kept unrounded; as a single it would
  // equal a. A typed text is quoted exactly as given, with its comma and leading space, and a
  // typed 1e-50 gets a different reason from a typed 0,0 although both arrive as the same zero.
  const Case cases[] = {
      {"zero step", 0.1f, 0.0f, nullptr,
       "Шаг h = 0 не продвигает x вперёд от a = 0,1: шаг должен быть больше "
       "нуля."},
      {"negative step", 0.1f, -0.1f, nullptr, "h = -0,1 не продвигает"},
      {"step lost against a", 1.0f, 1e-10f, nullptr,
       "Шаг h = 1e-10 не продвигает x вперёд от a = 1: x + h округляется "
       "обратно к x."},
      {"typed zero", 0.1f, 0.0f, "0,0",
       "Шаг h = «0,0» не продвигает x вперёд от a = 0,1: шаг должен быть "
       "больше нуля."},
      {"typed positive step that is zero as a single", 0.1f, 0.0f, "1e-50",
       "Шаг h = «1e-50» не продвигает x вперёд от a = 0,1: в одинарной "
       "точности он становится нулём."},
      {"typed negative step that is zero as a single", 0.1f, -0.0f, "-1e-50",
       "Шаг h = «-1e-50» не продвигает x вперёд от a = 0,1: шаг должен быть "
       "больше нуля."},
      {"typed step lost against a", 1.0f, 1e-10f, " 0,0000000001",
       "Шаг h = « 0,0000000001» не продвигает x вперёд от a = 1: x + h "
       "округляется обратно к x."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome out = WalkUntil<EStepError>(c.a, 1.0f, c.h, 0, c.typed);
    EXPECT_TRUE(out.rows.empty());
    EXPECT_NE(out.error.find(c.says), std::string::npos) << out.error;
  }
}

TEST(Walk, StepLostLaterStopsAfterTheRowsDelivered) {
  // 2^24 + 1 rounds back to 2^24 in single precision.
  const Outcome out = WalkUntil<EStepError>(16777212.0f, 16777300.0f, 1.0f, 0);
  // The rows are 16777212 to 16777216. The next x is stuck at 16777216 while b + h is 16777301, so
  // rows are still due and the walk must raise rather than repeat one forever.
  ASSERT_EQ(out.rows.size(), 5u);
  EXPECT_EQ(out.rows.back().x, 16777216.0f);
  EXPECT_NE(out.error.find("Шаг h = 1 слишком мал для x = 16777216"),
            std::string::npos)
      << out.error;
  // The same walk, now told the typed text, must quote it in this later message too.
  const Outcome typed =
      WalkUntil<EStepError>(16777212.0f, 16777300.0f, 1.0f, 0, "1,0");
  EXPECT_EQ(typed.rows.size(), 5u);
  EXPECT_NE(typed.error.find("Шаг h = «1,0» слишком мал для x = 16777216"),
            std::string::npos)
      << typed.error;
}

TEST(Walk, OverflowEndsTheWalkAfterTheRowsDelivered) {
  struct Case {
    const char *name;
    float a, b, h;
    std::int32_t n;
    std::size_t rows;
    const char *says;
  };
  // With one term S is x * x / 2. In the first case x = 1e19 gives 5e37 and 2.5e19 gives 3.1e38,
  // both under the single's limit of about 3.4e38, but 4e19 gives 8e38, hence two rows. The cases
  // with n = 0 keep S at zero so that Y or the next x is what overflows.
  const Case cases[] = {
      {"S beyond single", 1e19f, 4e19f, 1.5e19f, 1, 2, "S(x)"},
      {"S beyond single at once", 1e20f, 1e20f, 1e20f, 1, 0, "S(x)"},
      {"Y beyond single", 3e38f, 3e38f, 1e37f, 0, 0, "Y(x)"},
      {"next x beyond single", 2e38f, 3e38f, 2e38f, 0, 1,
       "следующее значение x"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome out = WalkUntil<ERangeError>(c.a, c.b, c.h, c.n);
    EXPECT_EQ(out.rows.size(), c.rows);
    EXPECT_NE(out.error.find(c.says), std::string::npos) << out.error;
    for (const TSeriesRow &r : out.rows) {
      EXPECT_TRUE(std::isfinite(r.y) && std::isfinite(r.s) &&
                  std::isfinite(r.diff));
    }
  }
}

TEST(Walk, NextXBeyondSingleIsAnErrorOnlyWhereARowIsDue) {
  // The next x is judged as the unrounded x + h against b + h: below it a row
  // would be due that a single cannot hold; at or above it the walk is done.
  struct Case {
    const char *name;
    float a, b, h;
    bool error;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // As a single, the next x is infinite in every case here, so only the unrounded sum can separate
  // them. 2e38 + 1.5e38 equals b + h and ends the walk quietly; 2e38 + 2e38 = 4e38 is below 3e38 +
  // 2e38 = 5e38 and is an error.
  const Case cases[] = {
      {"next x at b + h", 2e38f, 2e38f, 1.5e38f, false},
      {"next x above b + h", 1e38f, 5e37f, 3e38f, false},
      {"infinite step", 0.0f, 1.0f, inf, false},
      {"next x below b + h", 2e38f, 3e38f, 2e38f, true},
      {"infinite b", 2e38f, inf, 2e38f, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TSeriesRow> rows;
    std::string error;
    try {
      TabulateSeries(c.a, c.b, c.h, 0,
                     [&](const TSeriesRow &r) { rows.push_back(r); });
    } catch (const ERangeError &e) {
      error = e.what();
    }
    // The row at a is due and representable in each case, so it must arrive whether or not an
    // error follows.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].x, c.a);
    EXPECT_EQ(!error.empty(), c.error) << error;
  }
}

TEST(Walk, ProgressStaysWithinZeroAndOneForEveryInput) {
  struct Case {
    const char *name;
    float a, b, h;
    std::int32_t n;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"defaults", 0.1f, 1.0f, 0.1f, 10},
      {"a = -inf", -inf, 1.0f, 0.1f, 10},
      {"h = +inf", 0.0f, 1.0f, inf, 10},
      {"h = +inf in a long row", 0.0f, 1.0f, inf, 200000},
      {"a = -inf, h = +inf", -inf, 1.0f, inf, 10},
      {"b = +inf", 3e38f, inf, 1e38f, 0},
      {"b = -inf", 0.0f, -inf, 0.1f, 10},
      {"a = NaN", nan, 1.0f, 0.1f, 10},
      {"b = NaN", 0.0f, nan, 0.1f, 10},
      {"h = NaN", 0.0f, 1.0f, nan, 10},
      {"a beyond b + h", 5.0f, 1.0f, 0.1f, 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SeriesWalk walk(c.a, c.b, c.h, c.n);
    std::vector<double> seen{walk.Progress()};
    // The poll runs inside Next(), so this samples the progress in the middle of a row as well as
    // between rows. Returning true lets the walk go on.
    walk.SetPoll([&] {
      seen.push_back(walk.Progress());
      return true;
    });
    TSeriesRow row;
    // Some of these inputs may end in an error; that is allowed, as only the progress is checked,
    // including its value after the throw.
    try {
      while (walk.Next(row))
        seen.push_back(walk.Progress());
    } catch (const std::runtime_error &) {
    }
    seen.push_back(walk.Progress());
    // A NaN fails both comparisons, so this also rejects a progress spoiled by inf - inf or inf /
    // inf.
    for (double p : seen)
      EXPECT_TRUE(p >= 0.0 && p <= 1.0) << p;
  }
}

TEST(Walk, ErrorMessagesUseTheGivenSeparator) {
  // A separator that no locale would supply shows that the message takes it from the argument. The
  // end is 0.75, above a = 0.5, so a row is due and the negative step is refused.
  SeriesWalk walk(0.5f, 1.0f, -0.25f, 10, "?");
  TSeriesRow row;
  try {
    walk.Next(row);
    FAIL() << "the walk started";
  } catch (const EStepError &e) {
    EXPECT_NE(std::string(e.what()).find("h = -0?25"), std::string::npos)
        << e.what();
  }
  // The first call threw; a second one must report the end instead of throwing again or starting
  // the walk.
  EXPECT_FALSE(walk.Next(row)) << "a refused walk stays ended";
}

TEST(Walk, PollCanAbandonALongRow) {
  // With 2^31 - 1 terms in a row, the poll has to be asked during the summation, not just between
  // rows.
  SeriesWalk walk(1.0f, 2.0f, 0.5f, std::numeric_limits<std::int32_t>::max());
  int polls = 0;
  walk.SetPoll([&] { return ++polls < 3; });
  TSeriesRow row;
  EXPECT_FALSE(walk.Next(row));
  // The third answer is the first false one, and the walk must not ask again after it. The
  // unfinished row is neither delivered nor counted.
  EXPECT_EQ(polls, 3);
  EXPECT_EQ(walk.Rows(), 0);
}

} // namespace
