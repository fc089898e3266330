/*
 * Reads the widgets' visible state for the window tests, by sending events, walking the scene or
 * measuring columns. CutColumns reports its own failures as list entries, so an empty list means
 * that nothing was cut.
 */
#include "tests/support/probes.h"

#include "ui/Unit1.h"
#include "ui/forms/stringgrid.h"
#include "ui/plot/plotwindow.h"

#include <QApplication>
#include <QChart>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

QString TipAt(TStringGrid &grid, int col, int row) {
  const QPoint at = grid.CellRect(col, row).center();
  QHelpEvent help(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
  // The tooltip's text is read only if the event was accepted, since an earlier tip may still be
  // showing.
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
  // The cast is unchecked; a null pointer stays null.
  return static_cast<PlotWindow *>(form.Plot());
}

QStringList CutColumns(QFileDialog &dialog) {
  auto *view = dialog.findChild<QTreeView *>();
  if (view == nullptr)
    return {"no list"};
  QAbstractItemModel *model = view->model();
  // The file model fills in from the event loop, so the wait has to keep it running.
  if (!QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) > 0; },
                       10000))
    return {"no entries"};
  QTest::qWait(50); // the sizes and types come in after the names
  QStringList cut;
  // Starts after column 0, the names, which are not checked.
  for (int col = 1; col < model->columnCount(view->rootIndex()); ++col) {
    const QString text =
        model->index(0, col, view->rootIndex()).data().toString();
    // Text as wide as the whole section counts as cut, as it leaves no room for margins.
    if (view->header()->sectionSize(col) <=
            view->fontMetrics().horizontalAdvance(text) ||
        view->header()->sectionSize(col) < view->header()->sectionSizeHint(col))
      cut << QString("column %1: %2").arg(col).arg(text);
  }
  return cut;
}
