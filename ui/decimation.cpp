/*
 * Points stream through one open column at a time: Add widens its extremes until a point lands in
 * another column, which moves them to kept_, and Take closes the last column first.
 */
#include "ui/decimation.h"

#include <algorithm>

MinMaxDecimator::MinMaxDecimator(double xFirst, double xLast, int columns)
    : xFirst_(xFirst),
      scale_(xLast > xFirst ? columns / (xLast - xFirst) : 0.0),
      columns_(std::max(columns, 1)) {}

void MinMaxDecimator::Add(double x, double y) {
  // An x at xLast scales to about `columns`; the clamp keeps it in the last one.
  const int column =
      std::clamp(static_cast<int>((x - xFirst_) * scale_), 0, columns_ - 1);
  if (column != column_) {
    CloseColumn();
    column_ = column;
    low_ = high_ = {x, y};
    return;
  }
  if (y < low_.second)
    low_ = {x, y};
  if (y > high_.second)
    high_ = {x, y};
}

void MinMaxDecimator::CloseColumn() {
  if (column_ < 0)
    return;
  if (low_ == high_) {
    kept_.push_back(low_);
  } else if (low_.first <= high_.first) {
    kept_.push_back(low_);
    kept_.push_back(high_);
  } else {
    kept_.push_back(high_);
    kept_.push_back(low_);
  }
  column_ = -1;
}

std::vector<MinMaxDecimator::Point> MinMaxDecimator::Take() {
  CloseColumn();
  return std::exchange(kept_, {});
}
