#pragma once

// Thins a long run of points to what a plot can show: of the points falling
// into each of `columns` equal slices of the x range, only the lowest and
// the highest are kept, in x order. Every column's extremes, and so the
// whole run's, survive exactly.

#include <utility>
#include <vector>

class MinMaxDecimator {
public:
  using Point = std::pair<double, double>; // x, y

  MinMaxDecimator(double xFirst, double xLast, int columns);

  // Points come in order of x.
  void Add(double x, double y);
  // The kept points, in order of x; the decimator is empty afterwards.
  std::vector<Point> Take();

private:
  void CloseColumn();

  double xFirst_, scale_;
  int columns_;
  int column_ = -1;
  Point low_{}, high_{};
  std::vector<Point> kept_;
};
