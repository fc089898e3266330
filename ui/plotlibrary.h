#pragma once

// The plot window comes from a library of its own (ui/plot/, with Qt
// Charts), which the program loads only when the plot is first asked for:
// start-up neither loads nor relocates Charts. The window calls the plot
// through PlotWindow's virtual functions alone, which need no symbol of the
// library; what the library uses of the window's side (the table's rows,
// the memory budget, the core) it finds in the program, which exports it.

#include <stdexcept>

class PlotWindow;
class QWidget;

class EPlotUnavailable : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A new plot window, the library loaded first if need be; a library that
// will not load is an EPlotUnavailable with its reason.
PlotWindow *MakePlotWindow(QWidget *parent);
