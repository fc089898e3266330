#pragma once

// The plot window comes from a library of its own (ui/plot/, with Qt
// Charts), which the program loads only when the plot is first asked for:
// start-up neither loads nor relocates Charts. The window calls the plot
// through PlotView's virtual functions alone, which need no symbol of the
// library; what the library uses of the window's side (the table's rows,
// the memory budget, the core) it finds in the program, which exports it.

#include <QWidget>

#include <cstdint>
#include <stdexcept>
#include <string>

class SeriesTable;

// What the window asks of its plot (ui/plot/plotwindow.h). Its type and its
// table of functions are the window's own, so the window, the sanitizers'
// type checks among them, needs nothing of the library to call it.
class PlotView : public QWidget {
public:
  using QWidget::QWidget;

  // Shows the rows `table` holds now, which a walk of `terms` terms made;
  // a table without rows shows `whyEmpty`.
  virtual void Plot(const SeriesTable &table, std::int32_t terms,
                    const QString &whyEmpty) = 0;
  // Sizes the window and puts it beside `main` where there is room, else
  // clear of `keepInSight` (in main's coordinates: its fields and buttons).
  virtual void PlaceBeside(const QWidget &main, const QRect &keepInSight) = 0;
  // Writes the plot into a PNG, SVG or PDF file of `size` pixels, for a
  // window that is not shown (the command line), `path` in the file
  // system's bytes: see ui/plot/plotexport.h.
  virtual void WriteFile(const std::string &path, QSize size) = 0;
};

class EPlotUnavailable : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A new plot window, the library loaded first if need be; a library that
// will not load is an EPlotUnavailable with its reason.
PlotView *MakePlotWindow(QWidget *parent);
