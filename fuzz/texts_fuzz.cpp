// Feeds arbitrary bytes to the text conversions. The first byte picks the
// separator and the formatting parameters; the rest is a text to parse and,
// read as an extended value, a number to format. Whatever FloatToStrF writes
// must parse back with StrToFloat.

#include "tabulation/errors.h"
#include "tabulation/texts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kSeparators[] = {",", ".", "?", "\u066b"};

void CheckFormatting(long double value, int precision, int digits,
                     std::string_view sep) {
  if (!std::isfinite(value))
    return;
  const std::string text = FloatToStrF(value, precision, digits, sep);
  long double back = 0;
  try {
    back = StrToFloat(text, sep);
  } catch (const ERangeError &) {
    // Only a value next to the largest extended can round to a text beyond
    // it.
    if (std::fabs(value) < 1e4932L)
      std::abort();
    return;
  } catch (const std::exception &) {
    std::abort(); // a written text that does not read back
  }
  // No wrong digit: the text is within half a unit of its coarser place.
  const long double unit =
      std::max(std::pow(10.0L, -digits),
               std::fabs(value) * std::pow(10.0L, 1 - precision));
  if (std::fabs(back - value) > unit * 0.5000001L + 1e-4900L)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  if (size == 0)
    return 0;
  const std::uint8_t control = data[0];
  const std::string_view sep = kSeparators[control & 3];
  const std::string_view text(reinterpret_cast<const char *>(data + 1),
                              size - 1);

  try {
    const long double value = StrToFloat(text, sep);
    CheckFormatting(value, 1 + (control >> 2) % 18, (control >> 4) % 19, sep);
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

  // The raw bytes as an extended value, then as a double and a single.
  if (size >= 1 + 10) {
    long double raw;
    std::memcpy(&raw, data + 1, 10);
    std::uint64_t significand;
    std::memcpy(&significand, data + 1, 8);
    std::uint16_t exponent;
    std::memcpy(&exponent, data + 9, 2);
    // Only canonical encodings: the integer bit set exactly when normal.
    const bool normal = (exponent & 0x7fff) != 0;
    if (normal == ((significand >> 63) != 0))
      CheckFormatting(raw, 1 + (control >> 2) % 18, (control >> 3) % 19, sep);
    double asDouble;
    std::memcpy(&asDouble, data + 1, 8);
    float asSingle;
    std::memcpy(&asSingle, data + 1, 4);
    CheckFormatting(asDouble, 8, 6, sep);
    CheckFormatting(asSingle, 5, 1, sep);
  }
  return 0;
}
