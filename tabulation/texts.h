#pragma once

// Conversions between the texts a user types or reads and the numbers of the
// walk. The decimal separator is always passed in (UTF-8, possibly more than
// one byte); nothing here reads the locale or any other global state.
//
// What the parsers accept, after optional blanks (spaces, tabs) on either
// side:
//   StrToFloat: [+|-] digits [sep digits] [(e|E) [+|-] digits], where either
//               side of the separator may be empty but not both: "1,5",
//               "-,5", "5,", "1,5e-3", "2E10". Correctly rounded to extended.
//   StrToInt:   [+|-] digits, within the signed 32-bit range.
// Everything else is an EConvertError naming the text: an empty text,
// thousands separators, the other separator, hexadecimal, inf, nan, trailing
// junk. A number beyond the extended range is an ERangeError.

#include "tabulation/extended.h"

#include <cstdint>
#include <string>
#include <string_view>

Extended StrToFloat(std::string_view text, std::string_view decimalSeparator);

std::int32_t StrToInt(std::string_view text);

// Rounds a parsed value to single; ERangeError when it lies beyond the
// single range.
float RoundToSingle(Extended value, std::string_view decimalSeparator);

// Fixed-point text: value rounded once, exactly, at the coarser of
// `precision` significant digits and `digits` decimals, halves away from
// zero, then written with exactly `digits` decimals ("123,456790").
// A zero never carries a minus sign. A value whose integer part needs more
// than `precision` digits is written in exponent form with `precision`
// significant digits ("1,2345679E+8"). precision is 1..18, digits 0..18;
// the value must be finite (std::invalid_argument otherwise).
std::string FloatToStrF(Extended value, int precision, int digits,
                        std::string_view decimalSeparator);
