#include "tabulation/texts.h"

#include "tabulation/errors.h"
#include "tabulation/messages.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <vector>

namespace {

__extension__ typedef unsigned __int128 u128;

constexpr int kMaxPrecision = 18;
constexpr int kMaxDigits = 18;
constexpr std::size_t kMaxSeparator = 8; // bytes; a character is at most 4

constexpr std::array<u128, 39> MakePowersOfTen() {
  std::array<u128, 39> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i)
    p[i] = p[i - 1] * 10;
  return p;
}
constexpr std::array<u128, 39> kPow10 = MakePowersOfTen();

int DigitCount(u128 v) {
  if (v >> 64 == 0) {
    // bit_width * log10(2) is the count or one less.
    const auto small = static_cast<std::uint64_t>(v);
    const int guess = (std::bit_width(small) * 1233) >> 12;
    return guess + (small >= kPow10[guess] ? 1 : 0);
  }
  int n = 20;
  while (n < 39 && v >= kPow10[n])
    ++n;
  return n;
}

// Writes the text of a fixed-point number right to left: digits are pushed
// from the last decimal on, and the separator goes in after `decimals` of them.
class ReverseWriter {
public:
  ReverseWriter(int decimals, std::string_view separator)
      : decimals_(decimals), separator_(separator) {}

  void Push(char digit) {
    if (written_ == decimals_ && decimals_ > 0) {
      for (std::size_t i = separator_.size(); i-- > 0;)
        *--cursor_ = separator_[i];
    }
    *--cursor_ = digit;
    ++written_;
  }
  void PushDigits(std::uint64_t v) {
    do {
      Push(static_cast<char>('0' + v % 10));
      v /= 10;
    } while (v != 0);
  }
  void PushZeros(int count) {
    for (int i = 0; i < count; ++i)
      Push('0');
  }
  // Zeros up to the one digit before the separator.
  void PadInteger() { PushZeros(decimals_ + 1 - written_); }
  void PushSign() { *--cursor_ = '-'; }
  std::string Text() const {
    return std::string(cursor_, static_cast<std::size_t>(end() - cursor_));
  }

private:
  const char *end() const { return buffer_ + sizeof buffer_; }
  char buffer_[64 + kMaxSeparator];
  char *cursor_ = buffer_ + sizeof buffer_;
  int written_ = 0;
  int decimals_;
  std::string_view separator_;
};

using Binary = ExtendedParts;

// "d,ddddE+X" from the significant digits and the decimal exponent.
std::string ExponentText(bool negative, std::string_view mantissa, int exponent,
                         std::string_view sep) {
  std::string out;
  if (negative)
    out += '-';
  out += mantissa[0];
  if (mantissa.size() > 1) {
    out += sep;
    out += mantissa.substr(1);
  }
  out += exponent < 0 ? "E-" : "E+";
  out += std::to_string(exponent < 0 ? -exponent : exponent);
  return out;
}

// The decimal digits of significand * 2^exponent for exponent >= 0, through
// a plain multi-limb integer: exact at any size extended allows.
std::string BigIntegerDigits(std::uint64_t significand, int exponent) {
  std::vector<std::uint32_t> limbs; // little endian
  const int limbShift = exponent / 32, bitShift = exponent % 32;
  limbs.assign(static_cast<std::size_t>(limbShift), 0);
  const u128 shifted = static_cast<u128>(significand) << bitShift;
  for (int i = 0; i < 3; ++i)
    limbs.push_back(static_cast<std::uint32_t>(shifted >> (32 * i)));
  while (!limbs.empty() && limbs.back() == 0)
    limbs.pop_back();

  std::string digits;
  while (!limbs.empty()) {
    std::uint64_t remainder = 0;
    for (std::size_t i = limbs.size(); i-- > 0;) {
      const std::uint64_t cur = (remainder << 32) | limbs[i];
      limbs[i] = static_cast<std::uint32_t>(cur / 1000000000u);
      remainder = cur % 1000000000u;
    }
    while (!limbs.empty() && limbs.back() == 0)
      limbs.pop_back();
    for (int i = 0; i < 9; ++i) {
      digits += static_cast<char>('0' + remainder % 10);
      remainder /= 10;
    }
  }
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();
  return {digits.rbegin(), digits.rend()};
}

// Values of 2^63 and more: an integer part of at least 19 digits, so always
// the exponent form. The integer is exact, so the digit after the last kept
// one decides the rounding.
std::string LargeText(const Binary &b, int precision, std::string_view sep) {
  std::string digits = BigIntegerDigits(b.significand, b.exponent);
  int exponent = static_cast<int>(digits.size()) - 1;
  const auto kept = static_cast<std::size_t>(precision);
  const bool up = digits.size() > kept && digits[kept] >= '5';
  digits.resize(std::min(kept, digits.size()));
  if (up) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9')
      digits[--i] = '0';
    if (i == 0) {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++exponent;
    } else {
      ++digits[i - 1];
    }
  }
  return ExponentText(b.negative, digits, exponent, sep);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

// Moves past a run of digits; returns how many there were.
std::size_t SkipDigits(std::string_view text, std::size_t &i) {
  const std::size_t start = i;
  while (i < text.size() && IsDigit(text[i]))
    ++i;
  return i - start;
}

locale_t ClassicLocale() {
  static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t{});
  return classic;
}

#if defined(SERIES_TABLE_SOFT_EXTENDED) && LDBL_MANT_DIG == 113
// A quad's magnitude read in the given rounding mode.
long double ReadQuad(const char *plain, int mode) {
  const int before = std::fegetround();
  std::fesetround(mode);
  const long double value = strtold_l(plain, nullptr, ClassicLocale());
  std::fesetround(before);
  return value;
}
#endif

// The number of a checked plain text ("-12.5e3"), correctly rounded to
// extended.
Extended ReadExtended(const std::string &plain) {
#if !defined(SERIES_TABLE_SOFT_EXTENDED)
  return strtold_l(plain.c_str(), nullptr, ClassicLocale());
#elif LDBL_MANT_DIG == 64
  return ToSoftExtended(strtold_l(plain.c_str(), nullptr, ClassicLocale()));
#elif LDBL_MANT_DIG == 113
  // The C library rounds to a quad's 113 bits. Read toward zero and upward,
  // the magnitude is the lower one and, when the two differ, something more:
  // a sticky bit below the quad's, so that rounding to 64 bits is one
  // rounding of the decimal number, as the x87 library does it.
  const bool negative = plain[0] == '-';
  const char *magnitude =
      plain.c_str() + (plain[0] == '-' || plain[0] == '+' ? 1 : 0);
  const long double down = ReadQuad(magnitude, FE_TOWARDZERO);
  const long double up = ReadQuad(magnitude, FE_UPWARD);
  u128 bits;
  static_assert(sizeof bits == sizeof down);
  std::memcpy(&bits, &down, sizeof bits);
  const int biased = static_cast<int>(bits >> 112) & 0x7fff;
  if (biased == 0x7fff)
    return negative ? -SoftExtended::Infinity() : SoftExtended::Infinity();
  u128 significand = bits & ((static_cast<u128>(1) << 112) - 1);
  if (biased != 0)
    significand |= static_cast<u128>(1) << 112;
  const int exponent = (biased == 0 ? 1 : biased) - 16383 - 112;
  // The 113 bits at the top of 128, the sticky bit at the bottom.
  significand = significand << 15 | (down != up ? 1 : 0);
  const SoftExtended value = SoftExtended::FromParts(
      false, exponent - 15, static_cast<std::uint64_t>(significand >> 64),
      static_cast<std::uint64_t>(significand));
  return negative ? -value : value;
#else
#error "no correctly rounded reading of an extended for this long double"
#endif
}

} // namespace

Extended StrToFloat(std::string_view text, std::string_view decimalSeparator) {
  if (decimalSeparator.empty())
    throw std::invalid_argument("StrToFloat: empty decimal separator");
  const std::string_view body = Trim(text);
  const auto refuse = [&]() -> EConvertError {
    return EConvertError(body.empty()
                             ? message::EmptyNotANumber(decimalSeparator)
                             : message::NotANumber(text, decimalSeparator));
  };

  // Checked here, then handed to the C library in its own fixed notation.
  std::string plain;
  plain.reserve(body.size() + 2);
  std::size_t i = 0;
  if (i < body.size() && (body[i] == '+' || body[i] == '-'))
    plain += body[i++];
  std::size_t start = i;
  std::size_t digits = SkipDigits(body, i);
  plain.append(body.substr(start, i - start));
  if (body.substr(i).starts_with(decimalSeparator)) {
    i += decimalSeparator.size();
    plain += '.';
    start = i;
    digits += SkipDigits(body, i);
    plain.append(body.substr(start, i - start));
  }
  if (digits == 0)
    throw refuse();
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-'))
      plain += body[i++];
    start = i;
    if (SkipDigits(body, i) == 0)
      throw refuse();
    plain.append(body.substr(start, i - start));
  }
  if (i != body.size())
    throw refuse();

  const Extended value = ReadExtended(plain);
  if (!PartsOf(value).finite)
    throw ERangeError(message::BeyondExtended(text));
  return value;
}

std::int32_t StrToInt(std::string_view text) {
  const std::string_view body = Trim(text);
  std::size_t i = 0;
  const bool negative = i < body.size() && body[i] == '-';
  if (i < body.size() && (body[i] == '+' || body[i] == '-'))
    ++i;
  const std::size_t start = i;
  if (SkipDigits(body, i) == 0 || i != body.size())
    throw EConvertError(body.empty() ? message::EmptyNotAnInteger()
                                     : message::NotAnInteger(text));
  // Accumulated in 64 bits, stopping once past the 32-bit range.
  std::int64_t magnitude = 0;
  for (std::size_t k = start; k < i; ++k) {
    magnitude = magnitude * 10 + (body[k] - '0');
    if (magnitude > std::int64_t{1} << 31)
      break;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    throw EConvertError(message::IntegerOutOfRange(text));
  return static_cast<std::int32_t>(value);
}

float RoundToSingle(Extended value, std::string_view decimalSeparator) {
  // One rounding, straight from extended to single.
  const float single = static_cast<float>(value);
  if (std::isinf(single) && PartsOf(value).finite)
    throw ERangeError(message::BeyondSingle(value, decimalSeparator));
  return single;
}

std::string FloatToStrF(Extended value, int precision, int digits,
                        std::string_view decimalSeparator) {
  if (precision < 1 || precision > kMaxPrecision || digits < 0 ||
      digits > kMaxDigits)
    throw std::invalid_argument(
        "FloatToStrF: precision must be 1..18 and digits 0..18");
  if (decimalSeparator.size() > kMaxSeparator)
    throw std::invalid_argument("FloatToStrF: the separator is too long");
  const Binary b = PartsOf(value);
  if (!b.finite)
    throw std::invalid_argument("FloatToStrF: the value is not finite");
  ReverseWriter writer(digits, decimalSeparator);
  if (b.significand == 0 || b.exponent <= -128) {
    // Below 2^-64: zero at any number of decimals allowed here.
    writer.PadInteger();
    return writer.Text();
  }
  if (b.exponent >= 0)
    return LargeText(b, precision, decimalSeparator);

  // |value| * 10^digits = n / 2^shift exactly, with n below 2^124.
  const int shift = -b.exponent;
  const u128 n = static_cast<u128>(b.significand) *
                 static_cast<std::uint64_t>(kPow10[digits]);
  const u128 truncated = n >> shift;
  // The first bit below the point decides: half a unit or more rounds up.
  bool up = ((n >> (shift - 1)) & 1) != 0;

  // Fewer places when `precision` significant digits are coarser.
  const int dropped =
      truncated >= kPow10[precision] ? DigitCount(truncated) - precision : 0;
  u128 kept = truncated;
  if (dropped > 0) {
    kept = truncated / kPow10[dropped];
    // The bits below the point only matter when the dropped digits are
    // exactly half, and then they cannot lower it.
    up = truncated % kPow10[dropped] >= 5 * kPow10[dropped - 1];
  }
  kept += up ? 1 : 0;
  if (kept == 0) { // a zero, whatever the sign of the value
    writer.PadInteger();
    return writer.Text();
  }

  // value = kept * 10^(dropped - digits); kept has at most 19 digits. Its
  // integer part needs more than `precision` digits when
  // kept >= 10^(precision + digits - dropped).
  const int limit = precision + digits - dropped;
  if (limit <= 0 || kept >= kPow10[limit]) {
    const int keptDigits = DigitCount(kept);
    // A carry may have made 10^precision: its last zero is not significant.
    const std::string mantissa =
        std::to_string(static_cast<std::uint64_t>(kept));
    return ExponentText(
        b.negative,
        std::string_view(mantissa).substr(
            0, static_cast<std::size_t>(std::min(keptDigits, precision))),
        keptDigits - 1 + dropped - digits, decimalSeparator);
  }

  writer.PushZeros(dropped);
  writer.PushDigits(static_cast<std::uint64_t>(kept));
  writer.PadInteger();
  if (b.negative)
    writer.PushSign();
  return writer.Text();
}
