/*
 * Builds one ascending list of term counts on first use and converts between a place in it and the
 * count there. Both lookups rest on the list starting at 0 and holding no repeats.
 */
#include "ui/plot/termsscale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr std::int32_t kEveryNUpTo = 20;
constexpr std::int32_t kLargest = 10000;
constexpr double kStepsPerDecade = 20;

// Rounded to two significant digits.
std::int32_t TwoDigits(double value) {
  // 8933.7 has a unit of 100 and gives 8900; 22.4 has a unit of 1 and gives 22.
  const double unit = std::pow(10.0, std::floor(std::log10(value)) - 1);
  return static_cast<std::int32_t>(std::lround(value / unit) * unit);
}

const std::vector<std::int32_t> &Scale() {
  static const std::vector<std::int32_t> scale = [] {
    std::vector<std::int32_t> terms;
    for (std::int32_t n = 0; n <= kEveryNUpTo; ++n)
      terms.push_back(n);
    for (int k = 1; terms.back() < kLargest; ++k) {
      const std::int32_t n =
          std::min(TwoDigits(kEveryNUpTo * std::pow(10.0, k / kStepsPerDecade)),
                   kLargest);
      if (n > terms.back())
        terms.push_back(n);
    }
    return terms;
  }();
  return scale;
}

} // namespace

int LastTermsPosition() { return static_cast<int>(Scale().size()) - 1; }

std::int32_t TermsAt(int position) {
  return Scale()[static_cast<std::size_t>(
      std::clamp(position, 0, LastTermsPosition()))];
}

int PositionOf(std::int32_t terms) {
  const auto &scale = Scale();
  // For 24 this finds 25, so the place before it, holding 22, is the answer; a negative count
  // finds the first place and is raised to 0.
  const auto above = std::upper_bound(scale.begin(), scale.end(), terms);
  return std::max(0, static_cast<int>(above - scale.begin()) - 1);
}
