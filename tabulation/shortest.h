#pragma once

// The shortest text that reads back as exactly this single, double or
// extended ("0,1", "1e+39", "3,4028235e+38"): what tooltips and messages show.
// The decimal separator is passed in (UTF-8); the rest is the C++ library's
// shortest round trip, locale-free.

#include "tabulation/extended.h"

#include <string>
#include <string_view>

std::string ShortestText(float value, std::string_view decimalSeparator);
std::string ShortestText(double value, std::string_view decimalSeparator);
std::string ShortestText(Extended value, std::string_view decimalSeparator);

// The same text appended to `out`: no string of its own.
void AppendShortestText(float value, std::string_view decimalSeparator,
                        std::string &out);
void AppendShortestText(double value, std::string_view decimalSeparator,
                        std::string &out);
