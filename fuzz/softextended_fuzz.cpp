// SoftExtended against the x87's long double, bit for bit, on operands taken
// from the input: every operation of two extendeds of any kind, and the
// walk's own shapes (a single by a double, over 2k(2k - 1), the sum stored
// as single). x86-64 only. Every execution checks kOperations operations,
// so a campaign's total is its executions times that.
//
// The input (little endian; a shorter input is read as if zeros followed):
//   bytes 0-9    a: 64 bits of significand, then sign and exponent
//   bytes 10-19  b: the same
//   bytes 20-23  x, the bits of a single
//   bytes 24-31  p, the bits of a double
//   bytes 32-35  k of 2k(2k - 1), taken modulo 2^31 - 1, plus 1
// Byte 36, when present, moves b's exponent to within its value of a's, so
// that sums cancel and keep sticky bits more often than at random.

#include "tests/extendedoracle.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Two pairs of 14 and the walk's shapes of 10.
constexpr std::uint64_t kOperations = 2 * 14 + 10;

template <typename T>
T Read(const std::uint8_t *data, std::size_t size, std::size_t at) {
  unsigned char bytes[sizeof(T)] = {};
  for (std::size_t i = 0; i < sizeof(T) && at + i < size; ++i)
    bytes[i] = data[at + i];
  T out;
  std::memcpy(&out, bytes, sizeof out);
  return out;
}

long double ReadExtended(const std::uint8_t *data, std::size_t size,
                         std::size_t at, int nearBiased) {
  const auto significand = Read<std::uint64_t>(data, size, at);
  const auto signExponent = Read<std::uint16_t>(data, size, at + 8);
  int biased = signExponent & 0x7fff;
  if (nearBiased >= 0)
    biased = std::abs(nearBiased - 64 + biased % 130) % 0x8000;
  return oracle::MakeExtended((signExponent & 0x8000) != 0, biased,
                              significand);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  const long double a = ReadExtended(data, size, 0, -1);
  const int aBiased = Read<std::uint16_t>(data, size, 8) & 0x7fff;
  const long double b = ReadExtended(data, size, 10, size > 36 ? aBiased : -1);
  oracle::Tally tally;
  oracle::CheckPair(a, b, tally);
  oracle::CheckPair(b, a, tally);
  const auto x = Read<float>(data, size, 20);
  const auto p = Read<double>(data, size, 24);
  const std::uint64_t k = Read<std::uint32_t>(data, size, 32) % 2147483647 + 1;
  oracle::CheckWalkShapes(x, p, 2 * k * (2 * k - 1), tally);
  if (tally.operations != kOperations || !tally.failure.empty()) {
    std::fprintf(stderr, "softextended_fuzz: %s differs from the x87's\n",
                 tally.failure.c_str());
    std::abort();
  }
  return 0;
}
