#pragma once

// The string grid of the form layer: ColCount columns, one fixed header row
// (row 0) and data rows below it, addressed as Cells(col, row).
//
// A grid can show tens of millions of rows without holding anything per
// row: a row source (gridrowsource.h) supplies the texts of its data rows
// when they are shown or copied, a cell written with SetCells shows its own
// text over the source's, and the body paints only the rows in sight, all
// of one height, scrolled a row at a time. The row count is the grid's own
// and exact at every moment; the view hears of new rows when Flush() is
// called (or the event loop next runs), so filling a grid costs little more
// than computing its rows.
//
// A source's stale rows, left from an earlier fill, show muted, with a note
// in their tooltips, and no copy takes them.
//
// The columns share the grid's width and their borders can be dragged; a
// text too long for its cell ends in "…", its tooltip gives the full value.
// Cells are selected with the mouse (Ctrl adds, Shift extends), the keys
// and Ctrl+A; a click on a column's header selects the column. Ctrl+C and
// «Копировать» in the context menu copy the selection, or run the copy of
// an owner that makes the lines itself (an error, such as a selection too
// large to copy, is shown by the form's boundary); actions added to the
// grid with addAction() follow «Копировать» in that menu.
//
// A screen reader reads it as a table, cell by cell (gridaccessible.h), and
// hears the current cell as it moves.

#include "ui/forms/gridcopy.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QRect>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class GridCells;
class GridHeaderModel;
class GridSelection;
class QHeaderView;
class QHelpEvent;
class QStyleOptionViewItem;
class TGridRowSource;

class TStringGrid : public QAbstractScrollArea {
  Q_OBJECT

public:
  explicit TStringGrid(QWidget *parent = nullptr, int colCount = 4);
  ~TStringGrid() override;

  int ColCount() const;
  int RowCount() const;
  void SetRowCount(int rows);

  QString Cells(int col, int row) const;
  void SetCells(int col, int row, const QString &text);

  // Data rows 1, 2, ... show the source's rows 0, 1, ... where no cell text
  // was set. The source outlives the grid, or is replaced first.
  void SetRowSource(const TGridRowSource *source);

  // Tells the view of the rows added since the last flush, and that the
  // source's rows may have changed. Costs the same for one row or millions.
  void Flush();
  // Flush() for rows only added since the last flush, the source's rows
  // before them unchanged: only the part of the view that the new rows
  // show is repainted, nothing once they are out of sight.
  void FlushAddedRows();

  // The cells a copy takes, a line at a time, in order: the bounding box of
  // the selection, cells outside a scattered selection empty, with the
  // header row first when whole columns are selected (Ctrl+A, a header
  // click); with `orWholeTable`, no selection means the whole table with
  // its header row. `line` gets the texts of one line's cells; returning
  // false stops the visit. Returns false if stopped.
  bool VisitSelection(
      bool orWholeTable,
      const std::function<bool(const QStringList &cells)> &line) const;

  // The cells of those lines, for an owner that writes them itself: of
  // VisitSelection(false), or of the whole table with its header row.
  GridCopyRange CopiedRange() const;
  GridCopyRange WholeRange() const;
  // Whether more than one cell is selected.
  bool SelectsSeveralCells() const;

  // The lines of VisitSelection(false) as tab-separated text, each ended by
  // '\n', made on all cores. Throws ESelectionTooLarge (griderrors.h) when
  // the text would need more than CopyMemoryLimit() bytes at its peak, or
  // more than the memory budget spares (memorybudget.h).
  QString SelectedText() const;
  // Puts SelectedText() on the clipboard; with nothing selected, does
  // nothing.
  void CopySelection();
  // What Ctrl+C and «Копировать» do: CopySelection(), unless the owner
  // copies its rows itself (run inside the form's boundary); empty for
  // CopySelection() again.
  void SetCopyCommand(std::function<void()> command) {
    copyCommand_ = std::move(command);
  }
  // By default a quarter of the memory the process may have.
  qint64 CopyMemoryLimit() const { return copyLimit_; }
  void SetCopyMemoryLimit(qint64 bytes) { copyLimit_ = bytes; }

  // The selection as rectangles of cells in grid coordinates (x the
  // column, y the row); data rows only.
  std::vector<QRect> Selection() const;
  // Selects the cells from corner a to corner b; `add` keeps the cells
  // selected before.
  void Select(QPoint a, QPoint b, bool add = false);
  // The cell the keys move, framed while the grid has the focus; (-1, -1)
  // while there is none.
  QPoint CurrentCell() const { return current_; }

  // The full value behind a data cell (empty where its text was written),
  // whether it is selected, and the data rows 1 .. StaleRows() that show a
  // source's stale rows; `detail` of a cell of `row` after the source's
  // note on a stale row, as the cell's tooltip tells it.
  QString FullValue(int col, int row) const;
  bool IsSelected(int col, int row) const;
  int StaleRows() const;
  QString WithStaleNote(int row, const QString &detail) const;

  // The first data row in sight, and the text a cell shows as it is
  // painted (elided to its column's width); empty for a row the view does
  // not know yet.
  int TopRow() const;
  QString ShownText(int col, int row) const;
  // Where a data cell is painted, in the viewport's coordinates.
  QRect CellRect(int col, int row) const;
  QHeaderView *Header() const { return header_; }
  int RowHeight() const;
  // The palette the cells are painted with: the grid's, its muted text
  // (stale rows, drawn as disabled) and its selected text made to read on
  // their backgrounds (ui/forms/contrast.h).
  QPalette CellPalette() const;

public slots:
  // Named as Qt's item views name them, for callers written against one.
  void selectAll();
  void clearSelection();

protected:
  bool viewportEvent(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void timerEvent(QTimerEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  int FullRowsInSight() const;
  // The data cell under a viewport point, or (-1, -1) where there is none;
  // with `clamp`, the nearest data cell to a point outside them.
  QPoint CellAt(QPoint pos, bool clamp) const;
  QString ElidedText(int col, int row) const;
  QStyleOptionViewItem CellOption() const;
  void PaintCell(QPainter &painter, QStyleOptionViewItem &option, int col,
                 int row) const;
  void PaintGridLines(QPainter &painter, int firstRow, int lastRow) const;

  void UpdateGeometry();
  void FitColumns();
  void UpdateScrollRanges();
  void ShowTip(QHelpEvent *event);
  void ClampToRows();

  // Moves the current cell, scrolls it into sight and selects it; with
  // `extend`, the selection runs from the anchor to it.
  void MoveTo(QPoint cell, bool extend);
  // Tells a screen reader of the current cell, and of the rows the view
  // has been told of.
  void CurrentCellChanged();
  void RowsChanged(int before, int now);
  void ScrollTo(QPoint cell);
  // The grid's own commands (Ctrl+C, «Копировать») run inside the error
  // boundary of its form, which shows what they throw; outside a form the
  // application's boundary does.
  void Command(const std::function<void()> &command);
  void Copy();
  void ColumnPressed(int col);
  void ColumnEntered(int col);
  void DragTo(QPoint pos);

  std::unique_ptr<GridCells> cells_;
  std::unique_ptr<GridSelection> selection_;
  GridHeaderModel *headerModel_;
  QHeaderView *header_;
  QPoint current_{-1, -1};
  QPoint anchor_{-1, -1};
  int shown_ = 0; // data rows the view knows of
  // The columns' right borders as shares of the width, the widths they
  // were last given, and the width they were fitted to.
  std::vector<double> borders_;
  std::vector<int> fitted_;
  int fitWidth_ = 0;
  bool dragging_ = false;
  bool flushQueued_ = false;
  QPoint dragPos_;
  QBasicTimer autoScroll_;
  qint64 copyLimit_;
  std::function<void()> copyCommand_;
};
