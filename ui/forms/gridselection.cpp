#include "ui/forms/gridselection.h"

#include <algorithm>

namespace {
// QRect::normalized() would leave a rectangle one cell wide as it is.
QRect Span(QPoint a, QPoint b) {
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}
} // namespace

void GridSelection::Set(QPoint a, QPoint b) { rects_.assign(1, Span(a, b)); }

void GridSelection::Add(QPoint a, QPoint b) { rects_.push_back(Span(a, b)); }

void GridSelection::ExtendLast(QPoint a, QPoint b) {
  if (rects_.empty())
    Add(a, b);
  else
    rects_.back() = Span(a, b);
}

void GridSelection::Remove(QPoint cell) {
  std::vector<QRect> kept;
  for (const QRect &r : rects_) {
    if (!r.contains(cell)) {
      kept.push_back(r);
      continue;
    }
    // What is left of r: the rows above and below the cell, and the cells
    // left and right of it in its row.
    const int x = cell.x(), y = cell.y();
    const QRect parts[] = {
        QRect(QPoint(r.left(), r.top()), QPoint(r.right(), y - 1)),
        QRect(QPoint(r.left(), y + 1), QPoint(r.right(), r.bottom())),
        QRect(QPoint(r.left(), y), QPoint(x - 1, y)),
        QRect(QPoint(x + 1, y), QPoint(r.right(), y)),
    };
    for (const QRect &part : parts)
      if (part.isValid())
        kept.push_back(part);
  }
  rects_ = std::move(kept);
}

void GridSelection::KeepRowsBelow(int rows) {
  std::erase_if(rects_, [rows](QRect &r) {
    r.setBottom(std::min(r.bottom(), rows - 1));
    return !r.isValid();
  });
}

bool GridSelection::Contains(int col, int row) const {
  for (const QRect &r : rects_)
    if (r.contains(col, row))
      return true;
  return false;
}

QRect GridSelection::Box() const {
  QRect box;
  for (const QRect &r : rects_)
    box = box.united(r);
  return box;
}
