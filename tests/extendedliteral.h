#pragma once

// Extended values for the tests, written as the compiler reads a long
// double literal: on x86-64 the x87's own bits, where long double is a quad
// the quad rounded once to 64 bits (the nearest extended for every literal
// the tests write, none lying within a quad's last bit of a tie). So a test
// of the parser does not read its expectations through the parser.

#include "tabulation/extended.h"

#include <cfloat>
#include <cstdint>
#include <cstring>

inline Extended ExtendedOf(long double value) {
#if LDBL_MANT_DIG == 64 && !defined(SERIES_TABLE_SOFT_EXTENDED)
  return value;
#elif LDBL_MANT_DIG == 64
  return ToSoftExtended(value);
#elif LDBL_MANT_DIG == 113
  __extension__ typedef unsigned __int128 u128;
  u128 bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 127) != 0;
  const int biased = static_cast<int>(bits >> 112) & 0x7fff;
  if (biased == 0x7fff)
    return (bits << 16) == 0 ? SoftExtended::Infinity(negative)
                             : SoftExtended::NaN();
  u128 significand = bits & ((static_cast<u128>(1) << 112) - 1);
  if (biased != 0)
    significand |= static_cast<u128>(1) << 112;
  const int exponent = (biased == 0 ? 1 : biased) - 16383 - 112;
  if (significand == 0)
    return negative ? -SoftExtended(0) : SoftExtended(0);
  return SoftExtended::FromParts(negative, exponent,
                                 static_cast<std::uint64_t>(significand >> 64),
                                 static_cast<std::uint64_t>(significand));
#else
#error "no extended literals for this long double"
#endif
}

// A literal as an extended: EXTENDED(0.1) for 0.1L.
#define EXTENDED(literal) ExtendedOf(literal##L)

// The ends of extended's range and its least step above 1.
inline Extended ExtendedMax() {
#if defined(SERIES_TABLE_SOFT_EXTENDED)
  return SoftExtended::FromParts(false, 16383 - 63, ~std::uint64_t{0});
#else
  return LDBL_MAX;
#endif
}
inline Extended ExtendedTrueMin() {
#if defined(SERIES_TABLE_SOFT_EXTENDED)
  return SoftExtended::FromParts(false, -16445, 1);
#else
  return LDBL_TRUE_MIN;
#endif
}
inline Extended ExtendedEpsilon() {
#if defined(SERIES_TABLE_SOFT_EXTENDED)
  return SoftExtended::FromParts(false, -63, 1);
#else
  return LDBL_EPSILON;
#endif
}
