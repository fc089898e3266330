/*
 * Answers what a grid cell holds by looking in layers: the header texts for row 0, then texts
 * written into single cells, then the row source, else nothing. SetText writes only to the first
 * two, so a written text hides the source's cell without changing it.
 */
#include "ui/forms/gridcells.h"

#include "ui/forms/gridrowsource.h"

#include <algorithm>

GridCells::GridCells(int columns)
    : header_(static_cast<std::size_t>(std::max(columns, 1))) {}

void GridCells::SetRows(int rows) {
  rows = std::max(rows, 1);
  if (rows < rows_)
    for (auto it = texts_.begin(); it != texts_.end();)
      it = it.key().y() >= rows ? texts_.erase(it) : std::next(it);
  rows_ = rows;
}

QString GridCells::Text(int col, int row) const {
  if (col < 0 || col >= Columns() || row < 0 || row >= rows_)
    return {};
  if (row == 0)
    return header_[static_cast<std::size_t>(col)];
  if (const auto it = texts_.constFind(QPoint(col, row)); it != texts_.cend())
    return *it;
  // The source counts data rows from 0, without the header: grid row 5 is its row 4.
  if (FromSource(row))
    return source_->CellText(col, row - 1);
  return {};
}

void GridCells::AppendText(int col, int row, std::u16string &out) const {
  // Source cells are appended by the source itself, with no QString made here; the others go
  // through Text().
  if (row > 0 && col >= 0 && col < Columns() && row < rows_ &&
      FromSource(row) &&
      (texts_.isEmpty() || !texts_.contains(QPoint(col, row)))) {
    source_->AppendCellText(col, row - 1, out);
    return;
  }
  AppendUtf16(Text(col, row), out);
}

QString GridCells::FullValue(int col, int row) const {
  if (col < 0 || col >= Columns() || row < 1 || row >= rows_ ||
      texts_.contains(QPoint(col, row)) || !FromSource(row))
    return {};
  return source_->FullValue(col, row - 1);
}

bool GridCells::SetText(int col, int row, const QString &text) {
  if (col < 0 || col >= Columns() || row < 0 || row >= rows_)
    return false;
  if (row == 0)
    header_[static_cast<std::size_t>(col)] = text;
  else
    texts_.insert(QPoint(col, row), text);
  return true;
}

int GridCells::StaleRows() const {
  if (source_ == nullptr || source_->StaleNote().isEmpty())
    return 0;
  return std::min(source_->RowCount(), rows_ - 1);
}

QString GridCells::StaleNote() const {
  return source_ != nullptr ? source_->StaleNote() : QString();
}

bool GridCells::FromSource(int row) const {
  // With a source set, row 0 would pass as well, so callers rule the header out first.
  return source_ != nullptr && row - 1 < source_->RowCount();
}
