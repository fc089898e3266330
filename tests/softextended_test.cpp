// SoftExtended against the x87 on x86-64, bit for bit: every operation on
// the values where rounding is delicate, on random values of every kind,
// and whole rows of the walk computed both ways. The long campaign is the
// fuzz target softextended_fuzz (./dev fuzz).

#include "tabulation/series.h"
#include "tests/extendedoracle.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

long double Pow2(int e) { return std::ldexp(1.0L, e); }

// Where the roundings are delicate: ties at the 64th bit and just beside
// them, the single's and the double's ties and ends, the subnormals of all
// three, the largest 2k(2k - 1), zeros of both signs, infinities and NaN.
std::vector<long double> EdgeValues() {
  const long double kDenominator = 4294967294.0L * 4294967293.0L;
  std::vector<long double> v = {
      0.0L,
      -0.0L,
      1.0L,
      -1.0L,
      3.0L,
      0.1L,
      1.0L + Pow2(-63),
      1.0L + Pow2(-24),             // a single's tie
      1.0L + Pow2(-24) + Pow2(-63), // just above it
      1.0L + Pow2(-24) - Pow2(-63), // just below it
      1.0L + Pow2(-23) + Pow2(-24), // a tie that rounds up
      1.0L + Pow2(-53),             // a double's tie
      1.0L + Pow2(-53) + Pow2(-63),
      1.0L + Pow2(-52) + Pow2(-53),
      Pow2(-64), // 1 + this ties at bit 64
      3 * Pow2(-64),
      Pow2(-64) + Pow2(-126),
      2.0L - Pow2(-63),
      kDenominator, // 2k(2k - 1), k = 2^31 - 1
      kDenominator - 1,
      FLT_MAX,
      static_cast<long double>(FLT_MAX) + Pow2(103), // a tie into infinity
      static_cast<long double>(FLT_MAX) + Pow2(103) - Pow2(64),
      FLT_MIN,
      FLT_MIN - Pow2(-150), // into a single subnormal
      FLT_TRUE_MIN,
      Pow2(-150), // half the least single
      Pow2(-150) + Pow2(-200),
      3 * Pow2(-151),
      DBL_MAX,
      static_cast<long double>(DBL_MAX) + Pow2(970), // a tie into infinity
      DBL_MIN,
      DBL_MIN - Pow2(-1075),
      DBL_TRUE_MIN,
      Pow2(-1075),
      Pow2(-1075) + Pow2(-1140),
      LDBL_MAX,
      LDBL_MIN,
      LDBL_TRUE_MIN,
      LDBL_MIN - LDBL_TRUE_MIN, // an x87 denormal
      std::numeric_limits<long double>::infinity(),
      -std::numeric_limits<long double>::infinity(),
      std::numeric_limits<long double>::quiet_NaN(),
  };
  const std::size_t count = v.size();
  for (std::size_t i = 0; i < count; ++i)
    v.push_back(-v[i]);
  return v;
}

TEST(SoftExtended, EveryOperationOnTheDelicateValuesIsTheX87s) {
  const std::vector<long double> values = EdgeValues();
  oracle::Tally tally;
  for (const long double a : values) {
    for (const long double b : values) {
      oracle::CheckPair(a, b, tally);
      ASSERT_EQ(tally.failure, "") << "a " << a << ", b " << b;
    }
  }
}

TEST(SoftExtended, TheWalksShapesAtTheirEndsAreTheX87s) {
  const float xs[] = {0.0f,          -0.0f,   0.1f,    -0.9f,       1.0f,
                      1.0000001192f, FLT_MAX, FLT_MIN, FLT_TRUE_MIN};
  const double ps[] = {0.0,     1.0,      0.1,        1e-300, DBL_MAX,
                       DBL_MIN, 4.9e-324, 0.30000001, 1e300};
  const std::uint64_t ds[] = {2, 12, 30, 4294967294ULL * 4294967293ULL,
                              2ULL * 46341 * (2 * 46341 - 1)};
  oracle::Tally tally;
  for (const float x : xs)
    for (const double p : ps)
      for (const std::uint64_t d : ds) {
        oracle::CheckWalkShapes(x, p, d, tally);
        ASSERT_EQ(tally.failure, "") << "x " << x << ", p " << p << ", d " << d;
      }
}

// Random extendeds: all bits at random, exponents near each other (where a
// sum cancels or keeps a sticky bit), short significands (exact ties), and
// singles and doubles of every kind.
long double RandomExtended(std::mt19937_64 &random, long double near) {
  const std::uint64_t bits = random();
  const bool negative = (bits & 1) != 0;
  switch (bits >> 1 & 7) {
  case 0:
    return oracle::MakeExtended(negative, static_cast<int>(random() % 0x8000),
                                random());
  case 1:
  case 2: {
    int exponent;
    std::frexp(near, &exponent);
    const int biased = std::clamp(
        exponent + 16382 + static_cast<int>(random() % 140) - 70, 0, 0x7ffe);
    return oracle::MakeExtended(negative, biased, random());
  }
  case 3: {
    const std::uint64_t significand = random() & ~(~std::uint64_t{0} >> 6);
    return oracle::MakeExtended(
        negative, 16383 + static_cast<int>(random() % 200) - 100, significand);
  }
  case 4:
    return std::bit_cast<float>(static_cast<std::uint32_t>(random()));
  case 5:
    return std::bit_cast<double>(random());
  case 6:
    return static_cast<long double>(
               std::bit_cast<float>(static_cast<std::uint32_t>(random()))) *
           std::bit_cast<double>(random() & ~(std::uint64_t{1} << 62));
  default:
    return oracle::MakeExtended(
        negative, 16383 + static_cast<int>(random() % 64), random());
  }
}

TEST(SoftExtended, RandomValuesOfEveryKindGiveTheX87sBits) {
  std::mt19937_64 random(20270104);
  oracle::Tally tally;
  for (int i = 0; i < 200000; ++i) {
    const long double a = RandomExtended(random, 1.0L);
    const long double b = RandomExtended(random, a);
    oracle::CheckPair(a, b, tally);
    ASSERT_EQ(tally.failure, "") << "a " << a << ", b " << b;
    const auto x = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    const double p = std::bit_cast<double>(random());
    const std::uint64_t k = random() % 2147483647 + 1;
    oracle::CheckWalkShapes(x, p, 2 * k * (2 * k - 1), tally);
    ASSERT_EQ(tally.failure, "") << "x " << x << ", p " << p << ", k " << k;
  }
}

// Whole rows: the walk's arithmetic with each type, the same y and s.
TEST(SoftExtended, RowsOfTheWalkAreTheX87sRows) {
  struct Case {
    float a, h;
    int rows;
    std::int32_t n;
  };
  const Case cases[] = {
      {-1.0f, 0.001f, 2001, 10},  {-1.0f, 0.01f, 201, 2000},
      {0.9f, 0.0001f, 1001, 100}, {-30.0f, 0.37f, 160, 40},
      {1e-20f, 1e-21f, 500, 10},  {-1.0f, 1.0f / 1024, 2049, 23171},
  };
  for (const Case &c : cases) {
    float x = c.a;
    for (int i = 0; i < c.rows; ++i, x = NextX(x, c.h)) {
      RowValues hard{}, soft{};
      bool hardThrew = false, softThrew = false;
      try {
        hard = RowValuesWith<long double>(x, c.n, ",");
      } catch (const std::exception &) {
        hardThrew = true;
      }
      try {
        soft = RowValuesWith<SoftExtended>(x, c.n, ",");
      } catch (const std::exception &) {
        softThrew = true;
      }
      ASSERT_EQ(softThrew, hardThrew) << "x " << x << ", n " << c.n;
      ASSERT_TRUE(oracle::SameBits(soft.y, hard.y)) << "x " << x;
      ASSERT_TRUE(oracle::SameBits(soft.s, hard.s))
          << "x " << x << ", n " << c.n;
    }
  }
}

} // namespace
