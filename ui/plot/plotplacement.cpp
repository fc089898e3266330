#include "ui/plot/plotplacement.h"

#include <algorithm>

namespace {

constexpr int kGap = 8; // between the two frames

// Clamps to [low, high], preferring low when the range is empty.
int Fit(int value, int low, int high) {
  return std::max(low, std::min(value, high));
}

long long Area(const QRect &r) {
  return r.isEmpty() ? 0 : static_cast<long long>(r.width()) * r.height();
}

} // namespace

QRect PlaceWindow(const QRect &mainFrame, const QSize &wanted,
                  const QSize &smallest, const QRect &available) {
  const QSize size = wanted.boundedTo(available.size());
  // Level with the main window where the area allows.
  const int top = Fit(mainFrame.top(), available.top(),
                      available.bottom() + 1 - size.height());
  const int left = Fit(mainFrame.left(), available.left(),
                       available.right() + 1 - size.width());

  const int roomRight = available.right() - mainFrame.right() - kGap;
  if (roomRight >= smallest.width())
    return {mainFrame.right() + 1 + kGap, top,
            std::min(size.width(), roomRight), size.height()};
  const int roomLeft = mainFrame.left() - kGap - available.left();
  if (roomLeft >= smallest.width()) {
    const int width = std::min(size.width(), roomLeft);
    return {mainFrame.left() - kGap - width, top, width, size.height()};
  }
  const int roomBelow = available.bottom() - mainFrame.bottom() - kGap;
  if (roomBelow >= smallest.height())
    return {left, mainFrame.bottom() + 1 + kGap, size.width(),
            std::min(size.height(), roomBelow)};
  const int roomAbove = mainFrame.top() - kGap - available.top();
  if (roomAbove >= smallest.height()) {
    const int height = std::min(size.height(), roomAbove);
    return {left, mainFrame.top() - kGap - height, size.width(), height};
  }

  // No side has room: the corner of the area that covers least of it.
  const int xs[] = {available.right() + 1 - size.width(), available.left()};
  const int ys[] = {available.top(), available.bottom() + 1 - size.height()};
  QRect best;
  long long covered = -1;
  for (const int x : xs)
    for (const int y : ys) {
      const QRect candidate(QPoint(x, y), size);
      const long long area = Area(candidate & mainFrame);
      if (covered < 0 || area < covered) {
        best = candidate;
        covered = area;
      }
    }
  return best;
}
