#pragma once

// What a string grid holds, apart from how it shows it: the texts of the
// header row, the cells written as text, and the source of the data rows.
// The row count is exact at every moment and costs nothing per row: a data
// row that is neither written nor in the source is empty.
//
// Text() and FullValue() are const and read-only, so copies may call them
// from several threads at once while nothing is written.

#include <QHash>
#include <QPoint>
#include <QString>

#include <string>
#include <vector>

class TGridRowSource;

class GridCells {
public:
  explicit GridCells(int columns);

  int Columns() const { return static_cast<int>(header_.size()); }
  // Rows, the header row 0 included; at least 1.
  int Rows() const { return rows_; }
  // Cells written as text past the new count are forgotten.
  void SetRows(int rows);

  void SetSource(const TGridRowSource *source) { source_ = source; }

  // The text a cell shows: a written text over the source's; empty outside
  // the grid.
  QString Text(int col, int row) const;
  // The same text appended to `out`, for copies: throws std::bad_alloc
  // rather than leave a cell short.
  void AppendText(int col, int row, std::u16string &out) const;
  // The source's full value behind a data cell, empty where the cell shows
  // a written text or the source has no such row.
  QString FullValue(int col, int row) const;
  // The data rows 1 .. StaleRows() that show the source's stale rows, left
  // from an earlier fill (gridrowsource.h), and its note on them; 0 and
  // empty while the source's rows are its data.
  int StaleRows() const;
  QString StaleNote() const;
  // Returns false (and writes nothing) outside the grid.
  bool SetText(int col, int row, const QString &text);

private:
  bool FromSource(int row) const;

  std::vector<QString> header_;
  QHash<QPoint, QString> texts_; // data cells written as text
  const TGridRowSource *source_ = nullptr;
  int rows_ = 1;
};
