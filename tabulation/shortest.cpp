#include "tabulation/shortest.h"

#include <charconv>

namespace {
template <typename T>
std::string Shortest(T value, std::string_view decimalSeparator) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string out;
  for (const char *p = buffer; p != result.ptr; ++p) {
    if (*p == '.')
      out += decimalSeparator;
    else
      out += *p;
  }
  return out;
}
} // namespace

std::string ShortestText(float value, std::string_view decimalSeparator) {
  return Shortest(value, decimalSeparator);
}

std::string ShortestText(double value, std::string_view decimalSeparator) {
  return Shortest(value, decimalSeparator);
}

std::string ShortestText(long double value, std::string_view decimalSeparator) {
  return Shortest(value, decimalSeparator);
}
