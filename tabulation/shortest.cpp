/*
 * Formats a number with std::to_chars, which picks the fewest digits that read back as the same
 * value of that type, then swaps the point for the caller's separator. One template serves all the
 * overloads, so they differ only in the type they pass on.
 */
#include "tabulation/shortest.h"

#include <charconv>

namespace {
template <typename T>
void AppendShortest(T value, std::string_view decimalSeparator,
                    std::string &out) {
  // Ample room: even a long double's 21 digits with sign, point and exponent stay under 30
  // characters.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // No terminating zero is written, so result.ptr alone marks the end.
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

std::string ShortestText(long double value, std::string_view decimalSeparator) {
  return Shortest(value, decimalSeparator);
}
