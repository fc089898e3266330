#include "ui/plot/plotplacement.h"

#include <algorithm>
#include <optional>

namespace {

constexpr int kGap = 8; // between the two frames

// Clamps to [low, high], preferring low when the range is empty.
int Fit(int value, int low, int high) {
  return std::max(low, std::min(value, high));
}

long long Area(const QRect &r) {
  return r.isEmpty() ? 0 : static_cast<long long>(r.width()) * r.height();
}

// Right of `beside`, then left, below and above, where the area leaves at
// least `smallest`; level with `level` where the area allows.
std::optional<QRect> Beside(const QRect &beside, const QRect &level,
                            const QSize &size, const QSize &smallest,
                            const QRect &available) {
  const int top =
      Fit(level.top(), available.top(), available.bottom() + 1 - size.height());
  const int left =
      Fit(level.left(), available.left(), available.right() + 1 - size.width());

  const int roomRight = available.right() - beside.right() - kGap;
  if (roomRight >= smallest.width())
    return QRect(beside.right() + 1 + kGap, top,
                 std::min(size.width(), roomRight), size.height());
  const int roomLeft = beside.left() - kGap - available.left();
  if (roomLeft >= smallest.width()) {
    const int width = std::min(size.width(), roomLeft);
    return QRect(beside.left() - kGap - width, top, width, size.height());
  }
  const int roomBelow = available.bottom() - beside.bottom() - kGap;
  if (roomBelow >= smallest.height())
    return QRect(left, beside.bottom() + 1 + kGap, size.width(),
                 std::min(size.height(), roomBelow));
  const int roomAbove = beside.top() - kGap - available.top();
  if (roomAbove >= smallest.height()) {
    const int height = std::min(size.height(), roomAbove);
    return QRect(left, beside.top() - kGap - height, size.width(), height);
  }
  return std::nullopt;
}

} // namespace

QRect PlaceWindow(const QRect &mainFrame, const QRect &keep,
                  const QSize &wanted, const QSize &smallest,
                  const QRect &available) {
  const QSize size = wanted.boundedTo(available.size());
  if (const auto placed =
          Beside(mainFrame, mainFrame, size, smallest, available))
    return *placed;
  if (const auto placed = Beside(keep, mainFrame, size, smallest, available))
    return *placed;

  // No room anywhere: the corner of the area that covers least of what
  // must stay in sight, then of the main window.
  const int xs[] = {available.right() + 1 - size.width(), available.left()};
  const int ys[] = {available.top(), available.bottom() + 1 - size.height()};
  QRect best;
  std::pair<long long, long long> covered(-1, -1);
  for (const int x : xs)
    for (const int y : ys) {
      const QRect candidate(QPoint(x, y), size);
      const std::pair areas(Area(candidate & keep),
                            Area(candidate & mainFrame));
      if (covered.first < 0 || areas < covered) {
        best = candidate;
        covered = areas;
      }
    }
  return best;
}
