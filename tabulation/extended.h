#pragma once

// Extended, the type of the walk's intermediate sums and of a parsed field:
// the x87's long double where the CPU has one, SoftExtended
// (tabulation/softextended.h) where it has not, or where the build asks for
// it (-DSERIES_TABLE_SOFT_EXTENDED=ON). Both give the same bits; the code
// that uses Extended does not know which one it has.

#include "tabulation/softextended.h"

#include <cfloat>
#include <cstdint>
#include <cstring>

#if !defined(SERIES_TABLE_SOFT_EXTENDED) &&                                    \
    !(defined(__x86_64__) && LDBL_MANT_DIG == 64)
#define SERIES_TABLE_SOFT_EXTENDED 1
#endif

#if defined(SERIES_TABLE_SOFT_EXTENDED)
using Extended = SoftExtended;
#else
using Extended = long double;
#endif

// An extended's sign, significand and exponent: |value| = significand *
// 2^exponent, exactly; the significand is 0 for a zero.
struct ExtendedParts {
  bool finite;
  bool negative;
  std::uint64_t significand;
  int exponent;
};

inline ExtendedParts PartsOf(const SoftExtended &value) {
  return {value.IsFinite(), value.Negative(), value.Significand(),
          value.Exponent() - 63};
}

#if defined(__x86_64__) && LDBL_MANT_DIG == 64
inline ExtendedParts PartsOf(long double value) {
  // x87 extended: 64-bit significand with its integer bit, then sign and a
  // 15-bit biased exponent.
  std::uint64_t significand;
  std::uint16_t signExponent;
  std::memcpy(&significand, &value, sizeof significand);
  std::memcpy(&signExponent, reinterpret_cast<const char *>(&value) + 8,
              sizeof signExponent);
  const int biased = signExponent & 0x7fff;
  return {biased != 0x7fff, (signExponent & 0x8000) != 0, significand,
          (biased == 0 ? 1 : biased) - 16383 - 63};
}

// The hardware's value of the same bits, for the tests that hold one
// against the other.
inline long double ToLongDouble(const SoftExtended &value) {
  long double out = 0;
  std::uint64_t significand = value.Significand();
  int biased;
  if (!value.IsFinite()) {
    biased = 0x7fff;
  } else if (value.IsZero()) {
    biased = 0;
  } else {
    biased = value.Exponent() + 16383;
    if (biased <= 0) { // an x87 denormal: exponent field 0, stands for 1
      significand >>= 1 - biased;
      biased = 0;
    }
  }
  const auto signExponent =
      static_cast<std::uint16_t>(biased | (value.Negative() ? 0x8000 : 0));
  std::memcpy(&out, &significand, sizeof significand);
  std::memcpy(reinterpret_cast<char *>(&out) + 8, &signExponent,
              sizeof signExponent);
  return out;
}

inline SoftExtended ToSoftExtended(long double value) {
  const ExtendedParts parts = PartsOf(value);
  if (!parts.finite)
    return parts.significand << 1 == 0 ? SoftExtended::Infinity(parts.negative)
                                       : SoftExtended::NaN();
  if (parts.significand == 0)
    return parts.negative ? -SoftExtended(0) : SoftExtended(0);
  return SoftExtended::FromParts(parts.negative, parts.exponent,
                                 parts.significand);
}
#endif

inline Extended ExtendedInfinity() {
#if defined(SERIES_TABLE_SOFT_EXTENDED)
  return SoftExtended::Infinity();
#else
  return __builtin_infl();
#endif
}

inline Extended ExtendedNaN() {
#if defined(SERIES_TABLE_SOFT_EXTENDED)
  return SoftExtended::NaN();
#else
  return __builtin_nanl("");
#endif
}

inline bool IsNaN(const SoftExtended &value) { return value.IsNaN(); }
inline bool IsNaN(long double value) { return value != value; }
