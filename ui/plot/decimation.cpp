/*
 * Reduces rows to curve points in one forward pass that holds only the current column's extremes.
 * RowsToCurves feeds three ColumnExtremes, one per curve, and notes zero differences apart; a
 * column is flushed when the next one begins, and Take flushes the last. ThinRows runs that pass
 * once for short input, or over several ranges whose results are joined in range order. This works
 * only because columns never go back as the row index grows.
 */
#include "ui/plot/decimation.h"

#include "parallel/cpus.h"
#include "parallel/foreachrange.h"

#include <algorithm>

// An empty or reversed range gets scale 0, which sends every x to column 0 and avoids a division
// by zero.
ColumnMap::ColumnMap(double xFirst, double xLast, int columns)
    : xFirst_(xFirst),
      scale_(xLast > xFirst ? columns / (xLast - xFirst) : 0.0),
      columns_(std::max(columns, 1)) {}

int ColumnMap::Of(double x) const {
  // The upper clamp matters for xLast itself: over [0, 10] with 5 columns the scale is 0.5, so x =
  // 10 gives 5 and is brought back to 4.
  return std::clamp(static_cast<int>((x - xFirst_) * scale_), 0, columns_ - 1);
}

void ColumnExtremes::Add(std::int64_t column, Point point) {
  if (column != column_) {
    CloseColumn();
    column_ = column;
    low_ = high_ = point;
    return;
  }
  // Strict comparisons keep the earliest of equal values, so a flat column leaves low_ and high_
  // on the same point and CloseColumn stores it once.
  if (point.second < low_.second)
    low_ = point;
  if (point.second > high_.second)
    high_ = point;
}

void ColumnExtremes::CloseColumn() {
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
  // -1 means no column is open, so closing again adds nothing; callers' columns must therefore be
  // 0 or more.
  column_ = -1;
}

std::vector<ColumnExtremes::Point> ColumnExtremes::Take() {
  CloseColumn();
  return std::exchange(kept_, {});
}

PlotCurves RowsToCurves(std::int64_t begin, std::int64_t end, const RowAt &row,
                        const ColumnMap *columns) {
  ColumnExtremes ys, ss, diffs;
  PlotCurves out;
  std::int64_t zeroColumn = -1;
  for (std::int64_t i = begin; i < end; ++i) {
    const TSeriesRow &r = row(i);
    const std::int64_t c = columns ? columns->Of(r.x) : i - begin;
    ys.Add(c, {r.x, r.y});
    ss.Add(c, {r.x, r.s});
    if (r.diff > 0) {
      diffs.Add(c, {r.x, r.diff});
    } else if (c != zeroColumn) {
      zeroColumn = c;
      out.zeroDiffX.push_back(r.x);
    }
  }
  out.y = ys.Take();
  out.s = ss.Take();
  out.diff = diffs.Take();
  return out;
}

std::vector<float> PlottedX(const PlotCurves &curves) {
  std::vector<float> xs;
  // The curves can keep different rows of one column, so their x are merged, then sorted for
  // unique, which drops only neighbouring duplicates.
  for (const PlotPoints *points : {&curves.y, &curves.s, &curves.diff})
    for (const auto &point : *points)
      xs.push_back(static_cast<float>(point.first)); // was a single: exact
  for (const double x : curves.zeroDiffX)
    xs.push_back(static_cast<float>(x));
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  return xs;
}

namespace {

constexpr std::int64_t kRowsPerThread = 1 << 18; // fewer are not worth one

// The first row at or after `from` that starts a new column, so that no
// column is split between two threads. Columns never decrease along the
// rows, which makes this a binary search.
std::int64_t ColumnStart(std::int64_t from, std::int64_t count,
                         const RowAt &row, const ColumnMap &columns) {
  if (from <= 0 || from >= count)
    return std::clamp<std::int64_t>(from, 0, count);
  // Comparing with the row before `from` leaves a bound already on a column start where it is.
  const int before = columns.Of(row(from - 1).x);
  std::int64_t low = from, high = count; // the answer lies in [low, high]
  while (low < high) {
    const std::int64_t mid = low + (high - low) / 2;
    if (columns.Of(row(mid).x) > before)
      high = mid;
    else
      low = mid + 1;
  }
  return low;
}

template <typename T> void Append(std::vector<T> &to, std::vector<T> &&from) {
  to.insert(to.end(), from.begin(), from.end());
}

} // namespace

PlotCurves ThinRows(std::int64_t count, const RowAt &row, int columns,
                    int threads) {
  if (count <= 0)
    return {};
  const ColumnMap cols(row(0).x, row(count - 1).x, columns);
  if (threads <= 0)
    threads = UsableCpus();
  // Rounds down: 1,000,000 rows / 262,144 gives 3 parts, and fewer than 524,288 rows stay on the
  // calling thread.
  const auto parts = static_cast<int>(
      std::clamp<std::int64_t>(count / kRowsPerThread, 1, threads));
  if (parts == 1)
    return RowsToCurves(0, count, row, &cols);

  // Even parts, each moved on to the next column start.
  std::vector<std::int64_t> bounds = SplitRange(count, parts);
  // A column longer than a part can push two bounds to the same row; the range between them is
  // then empty and contributes no points.
  for (std::size_t p = 1; p + 1 < bounds.size(); ++p)
    bounds[p] =
        std::max(bounds[p - 1], ColumnStart(bounds[p], count, row, cols));

  std::vector<PlotCurves> thinned(bounds.size() - 1);
  // What a part raises (memory running out) reaches the caller as it would
  // from one thread.
  ForEachRange(bounds,
               [&](std::size_t p, std::int64_t begin, std::int64_t end) {
                 // Each part writes only its own element, so no lock is needed.
                 thinned[p] = RowsToCurves(begin, end, row, &cols);
               });

  PlotCurves out = std::move(thinned.front());
  for (std::size_t p = 1; p < thinned.size(); ++p) {
    Append(out.y, std::move(thinned[p].y));
    Append(out.s, std::move(thinned[p].s));
    Append(out.diff, std::move(thinned[p].diff));
    Append(out.zeroDiffX, std::move(thinned[p].zeroDiffX));
  }
  return out;
}
