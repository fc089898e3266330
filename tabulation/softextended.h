#pragma once

// The walk's extended arithmetic in plain integer code, for CPUs without an
// x87: a 64-bit significand with its integer bit and the extended exponent
// range, every result rounded to nearest, ties to even, as the x87 rounds
// under the precision and masks a process starts with.
//
// What it does is what the walk asks of extended, no more: sums and
// differences, products, quotients, comparisons, the exact conversions from
// singles, doubles and 64-bit integers, and the stores to single and double,
// which round the already rounded 64-bit value once more (the x87's double
// rounding), into the subnormal format where the result is that small.
// Zeros keep their signs as the x87 gives them (x + (-x) = +0,
// (-0) + (-0) = -0, 0 * (-1) = -0); infinities are the x87's; a NaN in gives
// a NaN out, its payload not kept.
//
// On x86-64 tests hold every operation against the hardware's long double,
// bit for bit.

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>

class SoftExtended {
public:
  constexpr SoftExtended() = default; // +0

  // Exact: every single, double and 64-bit integer is an extended.
  SoftExtended(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    negative_ = (bits >> 31) != 0;
    FromBinary(bits >> 23 & 0xff, bits & 0x7fffff, 23, 127, 0xff);
  }
  SoftExtended(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    negative_ = (bits >> 63) != 0;
    FromBinary(static_cast<std::uint32_t>(bits >> 52 & 0x7ff),
               bits & 0xfffffffffffffULL, 52, 1023, 0x7ff);
  }
  template <std::integral I>
  requires(!std::same_as<I, bool>) SoftExtended(I value) {
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    if constexpr (std::is_signed_v<I>) {
      negative_ = value < 0;
      if (negative_)
        magnitude = 0 - magnitude;
    }
    if (magnitude == 0)
      return;
    const int lead = std::countl_zero(magnitude);
    significand_ = magnitude << lead;
    exponent_ = 63 - lead;
  }

  static SoftExtended Infinity(bool negative = false) {
    return Special(negative, kIntegerBit);
  }
  static SoftExtended NaN() { return Special(false, kQuietNaN); }

  // |value| = Significand() * 2^(Exponent() - 63); the significand has its
  // top bit set unless the value is zero.
  bool Negative() const { return negative_; }
  std::uint64_t Significand() const { return significand_; }
  int Exponent() const { return exponent_; }
  bool IsZero() const { return significand_ == 0; }
  bool IsFinite() const { return exponent_ != kSpecial; }
  bool IsNaN() const {
    return exponent_ == kSpecial && significand_ != kIntegerBit;
  }
  bool IsInf() const {
    return exponent_ == kSpecial && significand_ == kIntegerBit;
  }

  // significand * 2^exponent rounded to 64 bits: what the text conversions
  // build a parsed number from.
  static SoftExtended FromParts(bool negative, int exponent,
                                std::uint64_t significand) {
    return FromParts(negative, exponent - 64, significand, 0);
  }
  // (high * 2^64 + low) * 2^exponent rounded to 64 bits, once.
  static SoftExtended FromParts(bool negative, int exponent, std::uint64_t high,
                                std::uint64_t low) {
    if (high == 0 && low == 0)
      return Zero(negative);
    return Round(negative, exponent + 128, static_cast<u128>(high) << 64 | low);
  }

  // The stores: one rounding of the 64-bit value to the narrower format.
  explicit operator float() const {
    return std::bit_cast<float>(
        static_cast<std::uint32_t>(Narrow(24, -126, 0xff)));
  }
  explicit operator double() const {
    return std::bit_cast<double>(Narrow(53, -1022, 0x7ff));
  }

  SoftExtended operator-() const {
    SoftExtended r = *this;
    r.negative_ = !r.negative_;
    return r;
  }

  friend SoftExtended operator+(const SoftExtended &a, const SoftExtended &b) {
    return Add(a, b, b.negative_);
  }
  friend SoftExtended operator-(const SoftExtended &a, const SoftExtended &b) {
    return Add(a, b, !b.negative_);
  }
  friend SoftExtended operator*(const SoftExtended &a, const SoftExtended &b) {
    const bool negative = a.negative_ != b.negative_;
    if (!a.IsFinite() || !b.IsFinite()) {
      if (a.IsNaN() || b.IsNaN() || a.IsZero() || b.IsZero())
        return NaN();
      return Infinity(negative);
    }
    if (a.IsZero() || b.IsZero())
      return Zero(negative);
    if (b.significand_ == kIntegerBit && b.exponent_ == 0) {
      // By +-1, as the walk's sign: exact.
      SoftExtended r = a;
      r.negative_ = negative;
      return r;
    }
    // The product of two 64-bit significands is exact in 128 bits.
    return Round(negative, a.exponent_ + b.exponent_ + 2,
                 static_cast<u128>(a.significand_) * b.significand_);
  }
  friend SoftExtended operator/(const SoftExtended &a, const SoftExtended &b) {
    const bool negative = a.negative_ != b.negative_;
    if (!a.IsFinite() || !b.IsFinite()) {
      if (a.IsNaN() || b.IsNaN() || (a.IsInf() && b.IsInf()))
        return NaN();
      return a.IsInf() ? Infinity(negative) : Zero(negative);
    }
    if (b.IsZero())
      return a.IsZero() ? NaN() : Infinity(negative);
    if (a.IsZero())
      return Zero(negative);
    return Quotient(negative, a, b);
  }

  SoftExtended &operator+=(const SoftExtended &b) { return *this = *this + b; }
  SoftExtended &operator-=(const SoftExtended &b) { return *this = *this - b; }
  SoftExtended &operator*=(const SoftExtended &b) { return *this = *this * b; }
  SoftExtended &operator/=(const SoftExtended &b) { return *this = *this / b; }

  // IEEE comparisons: a NaN is unordered, -0 equals +0.
  friend bool operator==(const SoftExtended &a, const SoftExtended &b) {
    if (a.IsNaN() || b.IsNaN())
      return false;
    if (a.IsZero() && b.IsZero())
      return true;
    return a.negative_ == b.negative_ && a.exponent_ == b.exponent_ &&
           a.significand_ == b.significand_;
  }
  friend bool operator<(const SoftExtended &a, const SoftExtended &b) {
    if (a.IsNaN() || b.IsNaN())
      return false;
    return Less(a, b);
  }
  friend bool operator>(const SoftExtended &a, const SoftExtended &b) {
    return b < a;
  }
  friend bool operator<=(const SoftExtended &a, const SoftExtended &b) {
    return a < b || a == b;
  }
  friend bool operator>=(const SoftExtended &a, const SoftExtended &b) {
    return b <= a;
  }

private:
  __extension__ typedef unsigned __int128 u128;

  static constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
  static constexpr std::uint64_t kQuietNaN = kIntegerBit | kIntegerBit >> 1;
  // Exponents of zero and of the infinities and NaNs: below and above any
  // finite value's, so that magnitudes compare as (exponent, significand).
  static constexpr int kZero = -(1 << 20);
  static constexpr int kSpecial = 1 << 20;
  // The x87's range: the largest finite exponent and the least normal one;
  // below it the significand keeps fewer bits, as an x87 denormal does.
  static constexpr int kMaxExponent = 16383;
  static constexpr int kMinExponent = -16382;

  static SoftExtended Special(bool negative, std::uint64_t significand) {
    SoftExtended r;
    r.negative_ = negative;
    r.exponent_ = kSpecial;
    r.significand_ = significand;
    return r;
  }
  static SoftExtended Zero(bool negative) {
    SoftExtended r;
    r.negative_ = negative;
    return r;
  }

  void FromBinary(std::uint32_t biased, std::uint64_t fraction, int bits,
                  int bias, std::uint32_t special) {
    if (biased == special) {
      exponent_ = kSpecial;
      significand_ = fraction == 0 ? kIntegerBit : kQuietNaN;
      return;
    }
    if (biased == 0) {
      if (fraction == 0)
        return;
      // A subnormal: normalised here, the extended range holds it.
      const int lead = std::countl_zero(fraction);
      significand_ = fraction << lead;
      exponent_ = 1 - bias - bits + (63 - lead);
      return;
    }
    significand_ = (fraction | std::uint64_t{1} << bits) << (63 - bits);
    exponent_ = static_cast<int>(biased) - bias;
  }

  // The value m * 2^(exponent - 128), m != 0, rounded to a 64-bit
  // significand: to nearest, ties to even, with the x87's overflow to
  // infinity and its gradual underflow.
  static SoftExtended Round(bool negative, int exponent, u128 m) {
    const auto high = static_cast<std::uint64_t>(m >> 64);
    const int lead = high != 0
                         ? std::countl_zero(high)
                         : 64 + std::countl_zero(static_cast<std::uint64_t>(m));
    m <<= lead;
    exponent -= lead + 1; // the top bit now stands for 2^exponent
    if (exponent >= kMinExponent) [[likely]] {
      // The top 64 bits kept, the low 64 against their half.
      std::uint64_t kept = static_cast<std::uint64_t>(m >> 64);
      const auto rest = static_cast<std::uint64_t>(m);
      constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
      if (rest > kHalf || (rest == kHalf && (kept & 1) != 0)) {
        if (++kept == 0) { // rounded up to the next power of two
          kept = kIntegerBit;
          ++exponent;
        }
      }
      if (exponent > kMaxExponent) [[unlikely]]
        return Infinity(negative);
      SoftExtended r;
      r.negative_ = negative;
      r.significand_ = kept;
      r.exponent_ = exponent;
      return r;
    }
    // Fewer significant bits below the normal range: round at 2^-16445.
    const int drop = 64 + kMinExponent - exponent;
    if (drop > 128)
      return Zero(negative);
    u128 q;
    if (drop == 128) {
      q = m > static_cast<u128>(1) << 127 ? 1 : 0; // the top bit is the half
    } else {
      const u128 kept = m >> drop;
      const u128 rest = m - (kept << drop);
      const u128 half = static_cast<u128>(1) << (drop - 1);
      q = kept + ((rest > half || (rest == half && (kept & 1) != 0)) ? 1 : 0);
    }
    if (q == 0)
      return Zero(negative);
    // Back to a normalised significand: the value is what counts.
    const int back = std::countl_zero(static_cast<std::uint64_t>(q));
    SoftExtended r;
    r.negative_ = negative;
    r.significand_ = static_cast<std::uint64_t>(q) << back;
    r.exponent_ = exponent + (drop - 64) - back;
    return r;
  }

  static bool MagnitudeLess(const SoftExtended &a, const SoftExtended &b) {
    return a.exponent_ != b.exponent_ ? a.exponent_ < b.exponent_
                                      : a.significand_ < b.significand_;
  }

  static bool Less(const SoftExtended &a, const SoftExtended &b) {
    if (a.IsZero() && b.IsZero())
      return false;
    if (a.negative_ != b.negative_)
      return a.negative_;
    return a.negative_ ? MagnitudeLess(b, a) : MagnitudeLess(a, b);
  }

  // a + b with b's sign taken as bNegative.
  static SoftExtended Add(const SoftExtended &a, const SoftExtended &b,
                          bool bNegative) {
    if (!a.IsFinite() || !b.IsFinite()) [[unlikely]] {
      if (a.IsNaN() || b.IsNaN() ||
          (a.IsInf() && b.IsInf() && a.negative_ != bNegative))
        return NaN();
      return a.IsInf() ? a : Infinity(bNegative);
    }
    if (b.IsZero()) {
      if (a.IsZero()) // -0 only when both are
        return Zero(a.negative_ && bNegative);
      return a;
    }
    if (a.IsZero()) {
      SoftExtended r = b;
      r.negative_ = bNegative;
      return r;
    }
    // The larger magnitude first.
    const bool swap = MagnitudeLess(a, b);
    const SoftExtended &big = swap ? b : a;
    const SoftExtended &small = swap ? a : b;
    const bool bigNegative = swap ? bNegative : a.negative_;
    const bool smallNegative = swap ? a.negative_ : bNegative;
    // The larger one's significand at bits 126..63, the smaller one shifted
    // into place beneath it; bits shifted out of the 128 fold into a sticky
    // lowest bit, which is all that rounding asks of them.
    const u128 wide = static_cast<u128>(big.significand_) << 63;
    const int shift = big.exponent_ - small.exponent_;
    u128 other;
    if (shift < 63) {
      other = static_cast<u128>(small.significand_) << (63 - shift);
    } else if (shift < 127) {
      const int right = shift - 63;
      other = static_cast<u128>(small.significand_ >> right);
      other |= (right != 0 && small.significand_ << (64 - right) != 0) ? 1 : 0;
    } else {
      other = 1;
    }
    if (bigNegative == smallNegative)
      return Round(bigNegative, big.exponent_ + 2, wide + other);
    const u128 difference = wide - other;
    if (difference == 0)
      return Zero(false); // x + (-x) is +0 when rounding to nearest
    return Round(bigNegative, big.exponent_ + 2, difference);
  }

  // a / b, both finite and not zero. A quotient of two 64-bit significands
  // never lies halfway between two 64-bit ones, so the remainder alone tells
  // which way it rounds.
  static SoftExtended Quotient(bool negative, const SoftExtended &a,
                               const SoftExtended &b) {
    // a / b = 2^64 + (a - b) / b when a >= b: the division's quotient
    // then fits 64 bits, as one hardware division wants it.
    const bool above = a.significand_ >= b.significand_;
    const std::uint64_t high =
        above ? a.significand_ - b.significand_ : a.significand_;
    std::uint64_t low, remainder;
#if defined(__x86_64__)
    __asm__("divq %[divisor]"
            : "=a"(low), "=d"(remainder)
            : "a"(std::uint64_t{0}), "d"(high), [divisor] "rm"(b.significand_));
#else
    const u128 wide = static_cast<u128>(high) << 64;
    low = static_cast<std::uint64_t>(wide / b.significand_);
    remainder = static_cast<std::uint64_t>(wide % b.significand_);
#endif
    u128 q = static_cast<u128>(above) << 64 | low;
    const u128 r = remainder;
    const int exponent = a.exponent_ - b.exponent_;
    if (exponent >= kMaxExponent || exponent <= kMinExponent) [[unlikely]] {
      // At the range's ends the general rounding, from the quotient's bits,
      // the one after them and whether anything is left.
      if (q >> 64 != 0)
        return Round(negative, exponent + 1, q << 63 | (r != 0 ? 1 : 0));
      const bool guard = (r << 1) > b.significand_;
      return Round(negative, exponent,
                   q << 64 | static_cast<u128>(guard) << 63 | (r != 0 ? 1 : 0));
    }
    SoftExtended result;
    result.negative_ = negative;
    result.exponent_ = exponent;
    if (q >> 64 != 0) {
      // 65 bits: the lowest decides, and is never a tie.
      q = (q >> 1) + (q & 1);
    } else {
      // 64 bits: the remainder against half the divisor.
      --result.exponent_;
      q += (r << 1) > b.significand_ ? 1 : 0;
    }
    if (q >> 64 != 0) {
      q >>= 1;
      ++result.exponent_;
    }
    result.significand_ = static_cast<std::uint64_t>(q);
    return result;
  }

  // The store to a binary format of `precision` bits whose least normal
  // exponent is minExponent and whose exponent field of infinity is `top`.
  std::uint64_t Narrow(int precision, int minExponent,
                       std::uint64_t top) const {
    const int width = precision - 1; // the stored fraction's bits
    const std::uint64_t sign = static_cast<std::uint64_t>(negative_)
                               << (width + std::bit_width(top));
    if (exponent_ == kSpecial) [[unlikely]] {
      const std::uint64_t fraction =
          significand_ == kIntegerBit ? 0 : std::uint64_t{1} << (width - 1);
      return sign | top << width | fraction;
    }
    if (significand_ == 0)
      return sign;
    if (exponent_ > 1 - minExponent) // beyond the format's largest exponent
      return sign | top << width;
    int drop = 64 - precision;
    if (exponent_ < minExponent) [[unlikely]] {
      // Straight from the 64-bit value into the subnormal format.
      drop += minExponent - exponent_;
      if (drop > 64)
        return sign; // below half the least subnormal
    }
    std::uint64_t q;
    if (drop == 64) [[unlikely]] {
      // Only the half of the least subnormal or more is left.
      q = significand_ > kIntegerBit ? 1 : 0;
    } else {
      const std::uint64_t kept = significand_ >> drop;
      const std::uint64_t rest = significand_ - (kept << drop);
      const std::uint64_t half = std::uint64_t{1} << (drop - 1);
      q = kept + ((rest > half || (rest == half && (kept & 1) != 0)) ? 1 : 0);
    }
    if (drop > 64 - precision) // subnormal; a carry makes the least normal
      return sign | q;
    // q carries the integer bit into the exponent field, and a carry out of
    // the significand one more.
    const std::uint64_t biased =
        static_cast<std::uint64_t>(exponent_ - minExponent);
    const std::uint64_t bits = (biased << width) + q;
    if (bits >> width >= top)
      return sign | top << width;
    return sign | bits;
  }

  std::uint64_t significand_ = 0;
  int exponent_ = kZero;
  bool negative_ = false;
};
