#pragma once

// The lines of a table's rows, as a file or a copy takes them: the header
// line and then a line per row of a box of cells (LineWriter,
// linewriter.h); linebatches.h makes them on every core.

#include "table/linewriter.h"

#include <cstdint>
#include <string>
#include <vector>

class SeriesTable;

// A box of a table's cells: rows [firstRow, firstRow + rows), columns
// [firstColumn, firstColumn + columns).
struct CellBox {
  std::int64_t firstRow = 0, rows = 0;
  int firstColumn = 0, columns = 4;
};

// The lines a file or a copy takes of a table: the header line or not,
// then a line per row of `box`. With `cells` empty every cell of the box
// holds its text; otherwise only those within one of `cells` do, the others
// left empty (a scattered selection). The rows the table does not hold (the
// empty rows the grid shows, a stale row) are no data and give no line: a
// range of none of the walk's rows is its header line alone, or nothing.
struct TableRange {
  bool header = true;
  CellBox box;
  std::vector<CellBox> cells;
};

// The header line and every row of the last walk.
TableRange WholeTable(const SeriesTable &table);

// The lines of a range of a table, read from any thread while the rows
// they take stay as they are (a walk may add rows after them meanwhile).
class TableLines {
public:
  // The table outlives the lines.
  TableLines(const SeriesTable &table, TableRange range, LineStyle style);

  // The lines, the header line's included.
  std::int64_t Count() const { return count_; }
  // The rows among them: those of the box that hold the table's data.
  std::int64_t DataRows() const;

  // Appends lines [first, last) to `out`.
  void Append(std::int64_t first, std::int64_t last, std::string &out) const;
  void Append(std::int64_t first, std::int64_t last, std::u16string &out) const;

  // The longest of a sample of lines, in UTF-16 units: a measure of what
  // the lines take.
  std::int64_t LongestSampledLine() const;

private:
  template <class Text>
  void AppendLines(std::int64_t first, std::int64_t last, Text &out) const;
  unsigned CellsOf(std::int64_t row) const;

  const SeriesTable &table_;
  const TableRange range_;
  const LineWriter writer_;
  const std::int64_t walkRows_; // the rows of the walk when the lines were
  const std::int64_t count_;    // taken
};
