#pragma once

// The rows of the last walk as the table shows them: kept compactly as
// numbers, their cell texts written only when a cell is shown or copied, the
// full value of a cell given for its tooltip. Row i of the table model is
// data row i + 1 of the grid.

#include "tabulation/series.h"
#include "ui/forms/gridrowsource.h"
#include "ui/rowstore.h"

#include <string>

class SeriesTable : public TGridRowSource {
public:
  // The decimal separator of every text, UTF-8.
  explicit SeriesTable(std::string decimalSeparator);

  int Size() const { return rows_.Size(); }
  // Formed afresh from what the store keeps (ui/rowstore.h).
  TSeriesRow Row(int i) const { return rows_.At(i); }
  // The h of the walk whose rows are put next; the table holds at most one
  // row then.
  void SetStep(float h) { rows_.SetStep(h); }
  // Rows from `at` on (at <= Size()), those from Size() on appended, each x
  // the NextX of the one before. When memory runs out, std::bad_alloc, and
  // the table is as it was.
  void Put(int at, const TSeriesRow *rows, int count) {
    rows_.Put(at, rows, count);
  }
  // The same for rows from x = firstX on, as the engine hands them over.
  void Put(int at, float firstX, const RowValues *rows, int count) {
    rows_.Put(at, firstX, rows, count);
  }
  void Truncate(int size) { rows_.Truncate(size); }

  int RowCount() const override { return rows_.Size(); }
  QString CellText(int col, int row) const override;
  QString FullValue(int col, int row) const override;
  void AppendCellText(int col, int row, std::u16string &out) const override;

private:
  std::string separator_;
  RowStore rows_;
};
