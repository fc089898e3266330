#include "tests/support/probes.h"

#include "ui/Unit1.h"
#include "ui/forms/stringgrid.h"
#include "ui/plot/plotwindow.h"

#include <QApplication>
#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHelpEvent>
#include <QToolTip>

QString TipAt(TStringGrid &grid, int col, int row) {
  const QPoint at = grid.CellRect(col, row).center();
  QHelpEvent help(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
  QApplication::sendEvent(grid.viewport(), &help);
  return help.isAccepted() ? QToolTip::text() : QString();
}

QStringList GridRow(const TStringGrid &grid, int row) {
  QStringList cells;
  for (int col = 0; col < grid.ColCount(); ++col)
    cells << grid.Cells(col, row);
  return cells;
}

QStringList ChartTexts(QChart *chart) {
  QStringList texts;
  for (QGraphicsItem *item : chart->scene()->items())
    if (auto *text = dynamic_cast<QGraphicsTextItem *>(item);
        text && text->isVisible())
      texts << text->toPlainText();
  return texts;
}

PlotWindow *PlotOf(const TForm1 &form) {
  return static_cast<PlotWindow *>(form.Plot());
}
