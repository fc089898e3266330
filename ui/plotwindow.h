#pragma once

// The plot of the rows in the table: Y(x) and S(x) against x above, and
// |Y - S| on a logarithmic axis beneath, over the same x. It reads the rows
// the table holds and computes nothing anew; millions of rows are thinned to
// the screen's pixel columns first.

#include <QWidget>

class QChart;
class QLineSeries;
class SeriesTable;

class PlotWindow : public QWidget {
  Q_OBJECT

public:
  explicit PlotWindow(QWidget *parent = nullptr);

  // Replaces what the window shows with the rows `table` holds now.
  void Plot(const SeriesTable &table);

  QLineSeries *FunctionSeries() const { return function_; }
  QLineSeries *SeriesSeries() const { return series_; }
  QLineSeries *DifferenceSeries() const { return difference_; }
  QChart *ValuesChart() const { return values_; }
  QChart *DifferenceChart() const { return differences_; }

private:
  QChart *values_;
  QChart *differences_;
  QLineSeries *function_;
  QLineSeries *series_;
  QLineSeries *difference_;
};
