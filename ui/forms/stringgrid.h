#pragma once

// The string grid of the form layer: ColCount columns, one fixed header row
// (row 0) and data rows below it, addressed as Cells(col, row).
//
// A grid can show millions of rows without holding their texts: a row source
// (gridrowsource.h) supplies the texts of its data rows when they are shown
// or copied, and a cell written with SetCells shows its own text over the
// source's. The row count is the grid's own and exact at every moment, while
// the view hears of new rows only when Flush() is called, so filling a grid
// costs little more than computing its rows.
//
// Ctrl+C and «Копировать» in the context menu copy the selection; actions
// added to the grid with addAction() follow «Копировать» in that menu.

#include <QStringList>
#include <QTableView>

#include <functional>

class GridModel;
class TGridRowSource;

class TStringGrid : public QTableView {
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
  // source's rows may have changed.
  void Flush();

  // The selected cells as tab-separated lines, exactly as they show, with
  // the header line when whole columns are selected.
  QString SelectedText() const;
  void CopySelection();

  // The cells a copy takes, a line at a time, in order: the bounding box of
  // the selection, cells outside a scattered selection empty, with the
  // header row first when whole columns are selected (Ctrl+A, a header
  // click); with `orWholeTable`, no selection means the whole table with its
  // header row. `line` gets the texts of one line's cells; returning false
  // stops the visit. Returns false if stopped.
  bool VisitSelection(
      bool orWholeTable,
      const std::function<bool(const QStringList &cells)> &line) const;

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;

private:
  GridModel *model_;
};
