#pragma once

// The plot from the command line, beside the table's file or alone:
//   series-table -a 0,1 -b 1,0 -h 0,1 -n 10 --plot plot.svg [--plot-size WxH]
// The walk's rows are computed once more for it, on every core, into a
// table of their own; the plot's library, loaded as the window loads it at
// its first F2 (ui/plotlibrary.h), lays its window out off the screen and
// writes the two charts as a PNG of W x H pixels, or an SVG or PDF of that
// size (ui/plot/plotexport.h). No display is needed: the run takes Qt's
// offscreen platform unless QT_QPA_PLATFORM names another, so that the
// picture is the same on every machine.

#include "tabulation/walkfields.h"

#include <memory>
#include <string>

class QCommandLineParser;
class QString;
class QCoreApplication;

// The application object of a run from the command line: with --plot
// among the arguments one that can draw widgets, else a QCoreApplication.
// argc must outlive it.
std::unique_ptr<QCoreApplication> CommandLineApplication(int &argc,
                                                         char **argv);

// Adds --plot and --plot-size.
void AddPlotOptions(QCommandLineParser &parser);
bool WantsPlot(const QCommandLineParser &parser);

// Checks --plot's ending and --plot-size before anything is walked: false,
// with the message on stderr, for bad input.
bool PlotOptionsValid(const QCommandLineParser &parser);

// With --plot: walks `walk` and writes the plot. Returns 0 when it is
// written (or none was asked for), 1 when the walk stopped at an error (the
// rows before it are plotted) or the file could not be written, the
// message on stderr; the walk's own error is said only when no --save is
// to say it.
// `path` is --plot's value in the file system's bytes.
int WritePlotIfAsked(const QCommandLineParser &parser, const std::string &path,
                     const WalkRequest &walk, const std::string &separator);
