#pragma once

// The lines a copy of a grid's selection takes, as a spreadsheet wants
// them: the bounding box of the selection, a line per row and its cells
// tab-separated, the cells of the box outside a scattered selection empty,
// and the header row first when the box spans every data row (whole
// columns: Ctrl+A, a header click). With `orWholeTable`, no selection
// means the whole table with its header row. The source's stale rows, left
// from an earlier fill (gridrowsource.h), are not data: no line holds them.
//
// Both readings of the lines, one at a time (Visit) and as one text built
// on all cores (Text), come from the same rule, and so do the cells that
// Range() names. The copy reads the grid's cells and selection, which must
// stay unchanged while it runs.

#include "ui/forms/gridselection.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class GridCells;

// The cells of a copy's lines: a line of the header row or not, then a line
// for each of the data rows firstRow .. firstRow + rows - 1 (grid rows), of
// the columns firstColumn .. firstColumn + columns - 1. With `cells` empty
// every cell of them is taken; otherwise only those within these
// rectangles (grid coordinates), the others left empty.
struct GridCopyRange {
  bool header = false;
  int firstRow = 1, rows = 0;
  int firstColumn = 0, columns = 0;
  std::vector<QRect> cells;
};

class GridCopy {
public:
  GridCopy(const GridCells &cells, const GridSelection &selection,
           bool orWholeTable);

  qsizetype LineCount() const { return lines_; }

  // Hands the cells of each line to `line` in order; stops when it returns
  // false, and then returns false.
  bool Visit(const std::function<bool(const QStringList &cells)> &line) const;

  // The lines' cells in grid rows and columns, for an owner that writes
  // the lines itself.
  GridCopyRange Range() const;

  // The lines as one text, each ended by '\n'. If the text would take more
  // than `memoryLimit` bytes at its peak, or memory runs out while it is
  // made, throws ESelectionTooLarge (griderrors.h).
  QString Text(qint64 memoryLimit) const;

  // A quarter of the memory this process may have: the machine's physical
  // memory, or less where the address space is limited.
  static qint64 DefaultMemoryLimit();

private:
  int RowOf(qsizetype line) const {
    return firstRow_ == 0 && line > 0 ? int(line) + skipped_
                                      : firstRow_ + int(line);
  }
  bool Selected(int col, int row) const;
  void AppendLines(qsizetype first, qsizetype last, std::u16string &out) const;
  qsizetype LongestSampledLine() const;

  const GridCells &cells_;
  const GridSelection &selection_;
  QRect box_;        // the cells of the copy, in grid coordinates
  int firstRow_ = 0; // the box's top, or 0 for the header line
  int skipped_ = 0;  // stale rows between the header line and the first row
  bool all_ = true;  // every cell of the box goes in
  qsizetype lines_ = 0;
};
