#pragma once

// The walk's rows as the plot's curves, and long runs of them thinned to
// what a plot can show: of the points falling into each of `columns` equal
// slices of the x range, only the lowest and the highest are kept, in x
// order. Every column's extremes, and so the whole run's, survive exactly.
//
// ThinRows does this for the three curves of the walk's rows at once, and
// for tens of millions of rows on several threads: the rows are split at
// column boundaries, so each thread thins whole columns and the result is
// the same, point for point, as thinning them on one thread. The rows of
// the plot's own n, a few at each plotted x, go through the same
// RowsToCurves with a column each, so that every one of them is kept.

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

// Of the points added in each column, the lowest and the highest.
class ColumnExtremes {
public:
  using Point = std::pair<double, double>; // x, y

  // Points come in order of x, their columns never decreasing.
  void Add(std::int64_t column, Point point);
  // The kept points, in order of x; nothing is kept afterwards.
  std::vector<Point> Take();

private:
  void CloseColumn();

  std::int64_t column_ = -1;
  Point low_{}, high_{};
  std::vector<Point> kept_;
};

// One run of points thinned into equal slices of [xFirst, xLast].
class MinMaxDecimator {
public:
  using Point = ColumnExtremes::Point;

  MinMaxDecimator(double xFirst, double xLast, int columns)
      : columns_(xFirst, xLast, columns) {}

  // Points come in order of x.
  void Add(double x, double y) { kept_.Add(columns_.Of(x), {x, y}); }
  std::vector<Point> Take() { return kept_.Take(); }

private:
  ColumnMap columns_;
  ColumnExtremes kept_;
};

using PlotPoints = std::vector<ColumnExtremes::Point>; // in order of x

// The walk's rows as the plot draws them: Y and S against x, |Y - S| where
// it is above zero, and the x of the first zero difference in every column
// that has one (a logarithmic axis has no place for zero).
struct PlotCurves {
  PlotPoints y, s, diff;
  std::vector<double> zeroDiffX;
};

using RowAt = std::function<TSeriesRow(std::int64_t)>;

// Rows [begin, end) of `row`, whose x increases strictly, as curves thinned
// into `columns`; without them every row is a column of its own and kept.
PlotCurves RowsToCurves(std::int64_t begin, std::int64_t end, const RowAt &row,
                        const ColumnMap *columns = nullptr);

// Every x the curves show, once each and in increasing order: the x at
// which the plot's own n computes its rows.
std::vector<float> PlottedX(const PlotCurves &curves);

// Thins rows 0 .. count - 1 of `row` into `columns` columns, on up to
// `threads` threads (0: one per core). `row` is called from those threads at
// once.
PlotCurves ThinRows(std::int64_t count, const RowAt &row, int columns,
                    int threads = 0);
