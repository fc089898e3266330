/*
 * Works out axis limits from plotted points, and the padding or scaling those limits need before a
 * chart can draw them. The functions keep no state and pass plain low and high pairs, so a result
 * of one can be fed to the next.
 */
#include "ui/plot/valueranges.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kNoDifferenceFloor = 1e-10;
// A chart takes an axis spanning 1e-12 or less for empty and draws nothing
// on it: such values go in scaled by a power of ten.
constexpr double kSmallestSpan = 1e-6;

} // namespace

std::pair<double, double> Around(double low, double high) {
  if (low < high)
    return {low, high};
  const double pad = low != 0 ? std::fabs(low) * 0.05 : 0.05;
  return {low - pad, high + pad};
}

std::pair<double, double> ValueRange(const PlotPoints &a, const PlotPoints &b) {
  double low = HUGE_VAL, high = -HUGE_VAL;
  for (const PlotPoints *points : {&a, &b})
    for (const auto &[x, y] : *points) {
      low = std::min(low, y);
      high = std::max(high, y);
    }
  // Without points the limits are still crossed, infinity above minus infinity.
  if (low > high)
    return {0.0, 1.0};
  if (low == high)
    return Around(low, high);
  const double pad = (high - low) * 0.05;
  return {low - pad, high + pad};
}

std::pair<double, double> PositiveRange(const PlotPoints &points) {
  double tiny = HUGE_VAL, big = 0;
  for (const auto &point : points) {
    tiny = std::min(tiny, point.second);
    big = std::max(big, point.second);
  }
  if (!(tiny <= big))
    return {kNoDifferenceFloor, kNoDifferenceFloor};
  return {tiny, big};
}

std::pair<double, double> WithRoom(double low, double high, double length,
                                   double room) {
  if (!(length > 4 * room) || !(room > 0))
    return {low, high};
  // The padding takes up axis length itself, hence the division by what is left: [0, 8] on 100
  // pixels with a room of 10 gets 8 * 10 / 80 = 1 a side, and 1 in [-1, 9] is 10 pixels.
  const double pad = (high - low) * room / (length - 2 * room);
  return {low - pad, high + pad};
}

double ScaleFor(double low, double high) {
  const double span = high - low;
  if (!(span > 0) || span >= kSmallestSpan)
    return 1;
  // A span of 3e-8 gives ceil(7.52) = 8, so a factor of 1e8 and a scaled span of 3.
  return std::pow(10.0, std::ceil(-std::log10(span)));
}
