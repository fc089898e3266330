#pragma once

// Thins a long run of points to what a plot can show: of the points falling
// into each of `columns` equal slices of the x range, only the lowest and
// the highest are kept, in x order. Every column's extremes, and so the
// whole run's, survive exactly.
//
// ThinRows does this for the three curves of the walk's rows at once, and
// for tens of millions of rows on several threads: the rows are split at
// column boundaries, so each thread thins whole columns and the result is
// the same, point for point, as thinning them on one thread.

#include "tabulation/series.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// Which of `columns` equal slices of [xFirst, xLast] an x falls into; x
// outside the range counts to the first or the last.
class ColumnMap {
public:
  ColumnMap(double xFirst, double xLast, int columns);
  // Never decreases as x grows.
  int Of(double x) const;

private:
  double xFirst_, scale_;
  int columns_;
};

class MinMaxDecimator {
public:
  using Point = std::pair<double, double>; // x, y

  MinMaxDecimator(double xFirst, double xLast, int columns);

  // Points come in order of x.
  void Add(double x, double y);
  // The kept points, in order of x; the decimator is empty afterwards.
  std::vector<Point> Take();

  const ColumnMap &Columns() const { return columns_; }

private:
  void CloseColumn();

  ColumnMap columns_;
  int column_ = -1;
  Point low_{}, high_{};
  std::vector<Point> kept_;
};

using PlotPoints = std::vector<MinMaxDecimator::Point>; // in order of x

// The walk's rows thinned for the plot: Y and S against x, |Y - S| where it
// is above zero, and the x of the first zero difference in every column that
// has one (a logarithmic axis has no place for zero).
struct ThinnedRows {
  std::vector<MinMaxDecimator::Point> y, s, diff;
  std::vector<double> zeroDiffX;
};

// Thins rows 0 .. count - 1 of `row`, whose x increases strictly, into
// `columns` columns, on up to `threads` threads (0: one per core). `row` is
// called from those threads at once.
ThinnedRows ThinRows(std::int64_t count,
                     const std::function<TSeriesRow(std::int64_t)> &row,
                     int columns, int threads = 0);
