#pragma once

// The lines a copy of a grid's selection takes, as a spreadsheet wants
// them: the bounding box of the selection, a line per row and its cells
// tab-separated, the cells of the box outside a scattered selection empty,
// and the header row first when the box spans every data row (whole
// columns: Ctrl+A, a header click). With `orWholeTable`, no selection
// means the whole table with its header row. Rows the source kept from an
// earlier fill (gridrowsource.h) are not data: no line holds them.
//
// Both readings of the lines, one at a time (Visit) and as one text built
// on all cores (Text), come from the same rule. The copy reads the grid's
// cells and selection, which must stay unchanged while it runs.

#include "ui/forms/gridselection.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <utility>

class GridCells;

class GridCopy {
public:
  GridCopy(const GridCells &cells, const GridSelection &selection,
           bool orWholeTable);

  qsizetype LineCount() const { return lines_; }

  // How a line's cells are written: as the grid shows them (a copy), or
  // for a file, the header's cells without the spaces that place them on
  // screen and, with FullValues, each data cell as its full value (the
  // source's tooltip text) where it has one.
  enum class Texts { Shown, File, FullValues };

  // Hands the cells of each line to `line` in order; stops when it returns
  // false, and then returns false.
  bool Visit(const std::function<bool(const QStringList &cells)> &line,
             Texts texts = Texts::Shown) const;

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
  int skipped_ = 0;  // kept rows between the header line and the first row
  bool all_ = true;  // every cell of the box goes in
  qsizetype lines_ = 0;
};

// A copy's lines taken now and read later, on another thread if need be: it
// holds the selection as it was when taken. The grid's cells must stay
// unchanged while it is read.
class GridLines {
public:
  GridLines(const GridCells &cells, GridSelection selection, bool orWholeTable,
            GridCopy::Texts texts)
      : selection_(std::move(selection)),
        copy_(cells, selection_, orWholeTable), texts_(texts) {}
  GridLines(const GridLines &) = delete;
  GridLines &operator=(const GridLines &) = delete;

  qsizetype LineCount() const { return copy_.LineCount(); }
  bool Visit(const std::function<bool(const QStringList &cells)> &line) const {
    return copy_.Visit(line, texts_);
  }

private:
  const GridSelection selection_;
  const GridCopy copy_; // reads selection_
  const GridCopy::Texts texts_;
};
