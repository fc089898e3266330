#pragma once

// The selected cells of a grid as a short list of rectangles in grid
// coordinates (x a column, y a row), never a record per cell: a drag, a
// Shift+arrow or Ctrl+A is one rectangle, and each Ctrl+click adds one.
// The last rectangle is the one a drag or Shift extends.

#include <QRect>

#include <vector>

class GridSelection {
public:
  bool IsEmpty() const { return rects_.empty(); }
  const std::vector<QRect> &Rects() const { return rects_; }

  void Clear() { rects_.clear(); }
  // The rectangle from corner a to corner b, given in either order.
  void Set(QPoint a, QPoint b);
  void Add(QPoint a, QPoint b);
  // Makes the last rectangle span a .. b (or adds it if there is none).
  void ExtendLast(QPoint a, QPoint b);
  // Takes one cell out, splitting the rectangles that hold it.
  void Remove(QPoint cell);
  // Keeps rows below `rows` only.
  void KeepRowsBelow(int rows);

  bool Contains(int col, int row) const;
  // The smallest rectangle that holds every selected cell; empty if none.
  QRect Box() const;

private:
  std::vector<QRect> rects_;
};
