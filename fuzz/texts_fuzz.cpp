// Feeds arbitrary bytes to the text conversions and holds every fixed-point
// text against a reference written here from FloatToStrF's contract.
//
// The input:
//   byte 0   bits 0-1 the decimal separator: "," "." "?" or U+066B (two
//            bytes); bits 2-3 a nudge of the parsed value: none, one
//            extended up, one down, none
//   byte 1   the precision, 1 + byte % 18
//   byte 2   the digits, byte % 19
//   the rest a text, parsed with StrToFloat (and StrToInt); its first ten
//            bytes, read as an extended value, and its first eight and four,
//            read as a double and a single, are numbers to format too
// A shorter input is read as if zeros followed it.
//
// Every text FloatToStrF writes must equal the reference and read back with
// StrToFloat. The reference rounds the exact decimal expansion of the binary
// value with plain digit-string arithmetic; on a difference the target
// prints both texts and aborts.

#include "tabulation/errors.h"
#include "tabulation/texts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kSeparators[] = {",", ".", "?", "\u066b"};

std::string ZeroText(int digits, std::string_view sep) {
  std::string out = "0";
  if (digits > 0) {
    out += sep;
    out.append(static_cast<std::size_t>(digits), '0');
  }
  return out;
}

// The exact decimal expansion of a magnitude of at least 2^-61, as one digit
// string and the count of its integer digits. Such a value is a 64-bit
// significand times 2^-124 or more, so 124 decimals hold every fraction it
// has, and glibc's printf writes that many exactly.
std::string ExactDigits(long double magnitude, std::size_t &integerDigits) {
  static char buffer[4933 + 1 + 124 + 16];
  const int length = std::snprintf(buffer, sizeof buffer, "%.124Lf", magnitude);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof buffer)
    std::abort();
  std::string digits(buffer, static_cast<std::size_t>(length));
  integerDigits = digits.find('.');
  digits.erase(integerDigits, 1);
  return digits;
}

// Adds one unit in the last place of a digit string; a carry out of the
// first digit makes it one digit longer.
void Increment(std::string &digits) {
  std::size_t i = digits.size();
  while (i > 0 && digits[i - 1] == '9')
    digits[--i] = '0';
  if (i == 0)
    digits.insert(digits.begin(), '1');
  else
    ++digits[i - 1];
}

// FloatToStrF as its contract states it: the value rounded once at the
// coarser of `precision` significant digits and `digits` decimals, a half
// away from zero; no minus on a zero; exactly `digits` decimals; an integer
// part of more than `precision` digits, carry included, in exponent form.
std::string Reference(long double value, int precision, int digits,
                      std::string_view sep) {
  const long double magnitude = std::fabs(value);
  // Below half a unit of the eighteenth decimal: zero at any place allowed.
  if (magnitude < 5e-19L)
    return ZeroText(digits, sep);
  std::size_t point = 0;
  const std::string all = ExactDigits(magnitude, point);

  // Cut after the last kept digit: `precision` digits from the first
  // significant one, or `digits` after the point, whichever comes first.
  const std::size_t first = all.find_first_not_of('0');
  const std::size_t cut = std::min(first + static_cast<std::size_t>(precision),
                                   point + static_cast<std::size_t>(digits));
  std::string kept = all.substr(0, cut);
  // The first dropped digit decides: 5 and more, a tie included, is up.
  if (all[cut] >= '5')
    Increment(kept);
  const std::size_t carry = kept.size() - cut; // 0 or 1

  std::string integer, fraction;
  if (cut <= point) {
    integer = kept + std::string(point - cut, '0');
  } else {
    integer = kept.substr(0, point + carry);
    fraction = kept.substr(point + carry);
  }
  fraction.append(static_cast<std::size_t>(digits) - fraction.size(), '0');
  integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));

  if (integer.empty() && fraction.find_first_not_of('0') == std::string::npos)
    return ZeroText(digits, sep);
  std::string out = std::signbit(value) ? "-" : "";
  if (integer.size() > static_cast<std::size_t>(precision)) {
    out += integer[0];
    if (precision > 1) {
      out += sep;
      out += integer.substr(1, static_cast<std::size_t>(precision) - 1);
    }
    return out + "E+" + std::to_string(integer.size() - 1);
  }
  out += integer.empty() ? "0" : integer;
  if (digits > 0) {
    out += sep;
    out += fraction;
  }
  return out;
}

[[noreturn]] void Fail(const char *what, long double value, int precision,
                       int digits, std::string_view sep,
                       const std::string &text, const std::string &expected) {
  // One line, starting as the sanitizers' reports do, so that libFuzzer's
  // fork mode copies it into its own log.
  std::fprintf(stderr,
               "ERROR: texts_fuzz: %s (value %La = %.25Lg, precision %d, "
               "digits %d, separator \"%.*s\": wrote \"%s\", expected "
               "\"%s\")\n",
               what, value, value, precision, digits,
               static_cast<int>(sep.size()), sep.data(), text.c_str(),
               expected.c_str());
  std::abort();
}

void CheckFormatting(long double value, int precision, int digits,
                     std::string_view sep) {
  if (!std::isfinite(value))
    return;
  const std::string text = FloatToStrF(value, precision, digits, sep);
  const std::string expected = Reference(value, precision, digits, sep);
  if (text != expected)
    Fail("FloatToStrF differs from the reference", value, precision, digits,
         sep, text, expected);
  try {
    StrToFloat(text, sep);
  } catch (const ERangeError &) {
    // Only a value next to the largest extended can round to a text beyond
    // it.
    if (std::fabs(value) < 1e4932L)
      Fail("the text is beyond extended", value, precision, digits, sep, text,
           expected);
  } catch (const std::exception &) {
    Fail("the text does not read back", value, precision, digits, sep, text,
         expected);
  }
}

// An x87 extended value as the hardware would produce it: the integer bit
// set exactly when the exponent is not zero.
bool IsCanonical(const std::uint8_t *bytes) {
  std::uint64_t significand;
  std::memcpy(&significand, bytes, 8);
  std::uint16_t exponent;
  std::memcpy(&exponent, bytes + 8, 2);
  return ((exponent & 0x7fff) != 0) == ((significand >> 63) != 0);
}

void CheckParsed(std::string_view text, std::uint8_t control, int precision,
                 int digits, std::string_view sep) {
  try {
    long double value = StrToFloat(text, sep);
    const int nudge = (control >> 2) & 3;
    if (nudge == 1)
      value = std::nextafter(value, HUGE_VALL);
    else if (nudge == 2)
      value = std::nextafter(value, -HUGE_VALL);
    CheckFormatting(value, precision, digits, sep);
    try {
      RoundToSingle(value, sep);
    } catch (const ERangeError &) {
    }
  } catch (const EConvertError &) {
  } catch (const ERangeError &) {
  }
  try {
    StrToInt(text);
  } catch (const EConvertError &) {
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  std::uint8_t head[3 + 10] = {};
  if (size == 0)
    return 0; // nothing to read, not even a separator
  std::memcpy(head, data, std::min(size, sizeof head));
  const std::uint8_t control = head[0];
  const std::string_view sep = kSeparators[control & 3];
  const int precision = 1 + head[1] % 18;
  const int digits = head[2] % 19;
  const std::string_view text(reinterpret_cast<const char *>(data) +
                                  std::min<std::size_t>(size, 3),
                              size - std::min<std::size_t>(size, 3));

  CheckParsed(text, control, precision, digits, sep);

  // The raw bytes as an extended value, then as a double and a single, at
  // the chosen places and at those of the table's cells.
  const std::uint8_t *raw = head + 3;
  if (IsCanonical(raw)) {
    long double asExtended = 0;
    std::memcpy(&asExtended, raw, 10);
    CheckFormatting(asExtended, precision, digits, sep);
  }
  double asDouble;
  std::memcpy(&asDouble, raw, 8);
  CheckFormatting(asDouble, precision, digits, sep);
  CheckFormatting(asDouble, 8, 6, sep);
  float asSingle;
  std::memcpy(&asSingle, raw, 4);
  CheckFormatting(asSingle, precision, digits, sep);
  CheckFormatting(asSingle, 5, 1, sep);
  return 0;
}
