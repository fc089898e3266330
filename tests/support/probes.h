#pragma once

// What a user reads off the widgets, as the window suites check it.

#include <QString>
#include <QStringList>

class PlotWindow;
class QChart;
class QFileDialog;
class TForm1;
class TStringGrid;

// The window's plot window, once made, as the plot's library makes it.
PlotWindow *PlotOf(const TForm1 &form);

// The tooltip that hovering over a data cell shows; empty when none does.
QString TipAt(TStringGrid &grid, int col, int row);

// The texts of a grid row's cells, as Cells() gives them.
QStringList GridRow(const TStringGrid &grid, int row);

// The texts a chart shows: its legend, axis titles and labels (hidden ones
// left out).
QStringList ChartTexts(QChart *chart);

// The columns of a file dialog's list that cut what they show, the
// header's text or the first entry's, once the entries of its folder (at
// least one) have come in: none where a user reads them all.
QStringList CutColumns(QFileDialog &dialog);
