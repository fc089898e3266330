#pragma once

// The string grid of the form layer: ColCount columns, one fixed header row
// (row 0) and data rows below it, addressed as Cells(col, row).
//
// A grid can hold millions of rows. Rows of the walk are stored compactly as
// TSeriesRow (24 bytes) and turned into their cell texts only when the view
// or a caller asks for them; any other cell holds its own text. The grid's
// row count is exact at every moment, while the view hears of new rows only
// when Flush() is called (before the event loop runs, and when a walk ends),
// so filling it costs little more than the walk itself.

#include "tabulation/series.h"

#include <QHash>
#include <QPoint>
#include <QTableView>

#include <memory>
#include <string>
#include <vector>

class GridModel;

class TStringGrid : public QTableView {
  Q_OBJECT

public:
  explicit TStringGrid(QWidget *parent = nullptr);
  ~TStringGrid() override;

  int ColCount() const;
  int RowCount() const;
  void SetRowCount(int rows);

  QString Cells(int col, int row) const;
  void SetCells(int col, int row, const QString &text);

  // Stores a whole walk row in row `row` (1 or more) at once.
  void SetSeriesRow(int row, const TSeriesRow &values);
  // The walk row held in `row`, if it holds one.
  const TSeriesRow *SeriesRow(int row) const;

  // The decimal separator the walk rows are written with.
  void SetDecimalSeparator(const QString &separator);

  // Tells the view of the rows added since the last flush.
  void Flush();

  // The selected cells as tab-separated lines, exactly as they show, with
  // the header line when whole columns are selected; Ctrl+C and «Копировать»
  // put it on the clipboard.
  QString SelectedText() const;
  void CopySelection();

signals:
  // «График» in the context menu.
  void PlotRequested();

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;

private:
  GridModel *model_;
};
