#pragma once

// SoftExtended held against the x87's long double, bit for bit: every
// operation the walk asks of extended on the same operands, the software's
// result against the hardware's. A NaN only has to be a NaN. For the table
// tests (softextended_test) and the fuzz target (softextended_fuzz).

#include "tabulation/extended.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace oracle {

// The 80 bits an x87 value is made of (the rest of a long double is
// padding).
inline bool SameBits(long double a, long double b) {
  if (a != a && b != b)
    return true;
  return std::memcmp(&a, &b, 10) == 0;
}

template <typename T> bool SameBits(T a, T b) {
  if (a != a && b != b)
    return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// An extended of any finite kind or a special one, from 64 bits of
// significand, an exponent and a sign: a zero when the significand is 0,
// infinity or NaN for the exponent 0x7fff.
inline long double MakeExtended(bool negative, int biased,
                                std::uint64_t significand) {
  if (biased >= 0x7fff) {
    biased = 0x7fff;
    significand |= std::uint64_t{1} << 63;
  } else if (biased > 0) {
    significand |= std::uint64_t{1} << 63; // a normal value has its bit
  } else {
    biased = 0;
    significand &= ~(std::uint64_t{1} << 63); // a denormal has not
  }
  long double out = 0;
  const auto signExponent =
      static_cast<std::uint16_t>(biased | (negative ? 0x8000 : 0));
  std::memcpy(&out, &significand, sizeof significand);
  std::memcpy(reinterpret_cast<char *>(&out) + 8, &signExponent,
              sizeof signExponent);
  return out;
}

// Counts the operations checked; the first that differs is named in
// `failure`.
struct Tally {
  std::uint64_t operations = 0;
  std::string failure;

  void Check(bool same, const char *what) {
    ++operations;
    if (!same && failure.empty())
      failure = what;
  }
};

// Every binary operation and comparison of a and b, and the stores of each.
inline void CheckPair(long double a, long double b, Tally &tally) {
  const SoftExtended sa = ToSoftExtended(a), sb = ToSoftExtended(b);
  tally.Check(SameBits(ToLongDouble(sa), a), "the value read back");
  tally.Check(SameBits(ToLongDouble(sa + sb), a + b), "a + b");
  tally.Check(SameBits(ToLongDouble(sa - sb), a - b), "a - b");
  tally.Check(SameBits(ToLongDouble(sa * sb), a * b), "a * b");
  tally.Check(SameBits(ToLongDouble(sa / sb), a / b), "a / b");
  tally.Check((sa < sb) == std::isless(a, b), "a < b");
  tally.Check((sa > sb) == std::isgreater(a, b), "a > b");
  tally.Check((sa <= sb) == std::islessequal(a, b), "a <= b");
  tally.Check((sa >= sb) == std::isgreaterequal(a, b), "a >= b");
  tally.Check((sa == sb) == (a == b), "a == b");
  tally.Check((sa != sb) == (a != b), "a != b");
  tally.Check(SameBits(ToLongDouble(-sa), -a), "-a");
  tally.Check(SameBits(static_cast<float>(sa), static_cast<float>(a)),
              "a as single");
  tally.Check(SameBits(static_cast<double>(sa), static_cast<double>(a)),
              "a as double");
}

// The walk's own shapes: a single by a double, a double by +-1, over
// 2k(2k - 1), a single plus that term stored as single (the double
// rounding), and the conversions in.
inline void CheckWalkShapes(float x, double p, std::uint64_t d, Tally &tally) {
  const long double hx = x, hp = p;
  const SoftExtended sx = x, sp = p;
  tally.Check(SameBits(ToLongDouble(sx), hx), "a single in");
  tally.Check(SameBits(ToLongDouble(sp), hp), "a double in");
  tally.Check(
      SameBits(ToLongDouble(SoftExtended(d)), static_cast<long double>(d)),
      "an integer in");
  tally.Check(SameBits(ToLongDouble(sx * sp), hx * hp), "single * double");
  for (const int sign : {1, -1}) {
    const SoftExtended term = sp * sign / SoftExtended(d);
    const long double hardware = hp * sign / static_cast<long double>(d);
    tally.Check(SameBits(ToLongDouble(term), hardware), "p * sign / d");
    tally.Check(SameBits(static_cast<float>(sx + term),
                         static_cast<float>(hx + hardware)),
                "s + term as single");
    tally.Check(SameBits(static_cast<double>(sx - term),
                         static_cast<double>(hx - hardware)),
                "y - s as double");
  }
}

} // namespace oracle
