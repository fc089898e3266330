/*
 * Writes a number as the shortest decimal text that reads back as the same value, with the
 * caller's separator in place of the point. Float and double go straight to std::to_chars through
 * one template, which either appends to a string or builds a new one. An extended takes a route
 * fixed at compile time by the kind of long double; where that is a quad, its digits are found by
 * trial and laid out by hand. No state is kept between calls.
 */
#include "tabulation/shortest.h"

#include "tabulation/texts.h"

#include <charconv>
#include <cmath>
#include <exception>

namespace {
template <typename T>
void AppendShortest(T value, std::string_view decimalSeparator,
                    std::string &out) {
  char buffer[64];
  // The overload for T decides what shortest means: 0.1f gives "0.1", while the same number
  // widened to double would give "0.10000000149011612".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  for (const char *p = buffer; p != result.ptr; ++p) {
    if (*p == '.')
      out += decimalSeparator;
    else
      out += *p;
  }
}

template <typename T>
std::string Shortest(T value, std::string_view decimalSeparator) {
  std::string out;
  AppendShortest(value, decimalSeparator, out);
  return out;
}

#if defined(SERIES_TABLE_SOFT_EXTENDED) && LDBL_MANT_DIG == 113
__extension__ typedef unsigned __int128 u128;

// Whether the decimal digits * 10^exponent read back as value.
bool ReadsBack(bool negative, u128 digits, int exponent,
               const SoftExtended &value) {
  // The text goes through the program's own parser, and sign, exponent and significand must all
  // match, so a neighbouring extended is not accepted.
  std::string text = negative ? "-" : "";
  char buffer[48];
  char *end = buffer + sizeof buffer, *p = end;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(digits % 10));
    digits /= 10;
  } while (digits != 0);
  text.append(p, end);
  text += 'e' + std::to_string(exponent);
  try {
    const SoftExtended read = StrToFloat(text, ".");
    return read.Negative() == value.Negative() &&
           read.Exponent() == value.Exponent() &&
           read.Significand() == value.Significand();
  } catch (const std::exception &) {
    return false; // beyond extended
  }
}

// The shortest text of an extended where long double is a quad, as the C++
// library writes the x87's: the fewest digits that read back as the value
// (the nearest of them when two do), then the fixed or the exponent form,
// whichever is shorter, the fixed one on a tie; a whole number in the fixed
// form with all its digits.
std::string QuadShortest(const SoftExtended &value) {
  if (!value.IsFinite())
    return value.IsNaN() ? "nan" : (value.Negative() ? "-inf" : "inf");
  if (value.IsZero())
    return value.Negative() ? "-0" : "0";
  // The significand is a 64-bit integer whose top bit weighs 2^Exponent(), hence the 63: for 1.0
  // it is 2^63, scaled by 2^-63.
  const bool negative = value.Negative();
  // Exact: every extended is a quad.
  const long double quad = std::ldexp(
      static_cast<long double>(value.Significand()), value.Exponent() - 63);
  const long double magnitude = std::fabs(quad);
  char buffer[128];
  u128 digits = 0;
  int exponent = 0; // value = digits * 10^exponent
  for (int precision = 1; precision <= 21; ++precision) {
    // The nearest `precision` digits, then the neighbours of their last.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                      std::chars_format::scientific, precision - 1);
    const std::string_view text(buffer,
                                static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');
    u128 nearest = 0;
    for (std::size_t i = 0; i < e; ++i)
      if (text[i] != '.')
        nearest = nearest * 10 + static_cast<unsigned>(text[i] - '0');
    // Moves the point behind the last digit: "1.23e+02" at precision 3 gives digits 123 and scale
    // 2 - 2 = 0.
    const int scale =
        std::stoi(std::string(text.substr(e + 1))) - (precision - 1);
    bool found = false;
    // The neighbours matter at a power of two, where the gap to the next value above is twice the
    // one below: the nearest decimal may fall just outside the narrow side while a farther one
    // still reads back.
    for (const u128 candidate : {nearest, nearest - 1, nearest + 1}) {
      if (ReadsBack(negative, candidate, scale, value)) {
        digits = candidate;
        exponent = scale;
        found = true;
        break;
      }
    }
    if (found)
      break;
  }
  // Needs nonzero digits to end: zero has returned above, and 21 digits are enough to tell any two
  // 64-bit significands apart. Zeros arise when a neighbour carries, as 9 + 1 = 10, which becomes
  // 1 with the exponent one higher.
  while (digits % 10 == 0) {
    digits /= 10;
    ++exponent;
  }
  std::string mantissa;
  for (u128 d = digits; d != 0; d /= 10)
    mantissa.insert(mantissa.begin(), static_cast<char>('0' + d % 10));
  const int count = static_cast<int>(mantissa.size());
  const int point = count - 1 + exponent; // the exponent form's
  const std::string pointExponent = std::to_string(point < 0 ? -point : point);
  // Both lengths leave out the sign, which is the same in either form. For digits 123 and exponent
  // -5, point is -3: "1.23e-03" takes 8 characters and "0.00123" takes 7, so the fixed form wins.
  const int exponentLength =
      count + (count > 1 ? 1 : 0) + 2 +
      std::max<int>(2, static_cast<int>(pointExponent.size()));
  const int fixedLength =
      exponent >= 0 ? point + 1 : (point >= 0 ? count + 1 : count + 1 - point);
  std::string out = negative ? "-" : "";
  if (fixedLength <= exponentLength) {
    if (exponent >= 0) {
      // Printed from the value, not by padding the digits with zeros: 2^70 reads back from 20
      // digits and two zeros, but has to end in 424, not 400.
      const auto result = std::to_chars(buffer, buffer + sizeof buffer,
                                        magnitude, std::chars_format::fixed, 0);
      out.append(buffer, result.ptr);
    } else if (point >= 0) {
      out += mantissa.substr(0, static_cast<std::size_t>(point + 1));
      out += '.';
      out += mantissa.substr(static_cast<std::size_t>(point + 1));
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-point - 1), '0');
      out += mantissa;
    }
    return out;
  }
  out += mantissa[0];
  if (count > 1) {
    out += '.';
    out += mantissa.substr(1);
  }
  out += point < 0 ? "e-" : "e+";
  if (pointExponent.size() < 2)
    out += '0';
  out += pointExponent;
  return out;
}
#endif
} // namespace

void AppendShortestText(float value, std::string_view decimalSeparator,
                        std::string &out) {
  AppendShortest(value, decimalSeparator, out);
}

void AppendShortestText(double value, std::string_view decimalSeparator,
                        std::string &out) {
  AppendShortest(value, decimalSeparator, out);
}

std::string ShortestText(float value, std::string_view decimalSeparator) {
  return Shortest(value, decimalSeparator);
}

std::string ShortestText(double value, std::string_view decimalSeparator) {
  return Shortest(value, decimalSeparator);
}

std::string ShortestText(Extended value, std::string_view decimalSeparator) {
#if !defined(SERIES_TABLE_SOFT_EXTENDED)
  return Shortest(value, decimalSeparator);
#elif LDBL_MANT_DIG == 64
  return Shortest(ToLongDouble(value), decimalSeparator);
#elif LDBL_MANT_DIG == 113
  // Given the quad itself, std::to_chars would write the digits that single it out among quads,
  // more than an extended needs. QuadShortest writes a point, replaced here.
  std::string out;
  for (const char c : QuadShortest(value)) {
    if (c == '.')
      out += decimalSeparator;
    else
      out += c;
  }
  return out;
#else
#error "no shortest text of an extended for this long double"
#endif
}
