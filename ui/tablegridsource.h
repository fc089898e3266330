#pragma once

// The table's rows as the grid shows them (ui/forms/gridrowsource.h): the
// cells' texts written when a cell is painted, the full value of a cell for
// its tooltip, and the stale row of the walk before shown muted; or, at the
// user's word, the full values in the cells. Row i of
// the table is data row i + 1 of the grid.

#include "ui/forms/gridrowsource.h"

#include <string>

class SeriesTable;

class TableGridSource : public TGridRowSource {
public:
  // The table outlives the source; texts take the decimal separator, UTF-8.
  TableGridSource(const SeriesTable &table, std::string decimalSeparator);

  // Whether the cells show the shortest full values in place of their
  // specified texts (not at first).
  void ShowFullValues(bool full) { full_ = full; }
  bool ShowsFullValues() const { return full_; }

  int RowCount() const override;
  QString CellText(int col, int row) const override;
  QString FullValue(int col, int row) const override;
  void AppendCellText(int col, int row, std::u16string &out) const override;
  QString StaleNote() const override;

private:
  const SeriesTable &table_;
  std::string separator_;
  bool full_ = false;
};
