#pragma once

// The plot as a picture for a report: the plot window's two charts, one
// above the other as the window shows them, on white, drawn into a PNG
// (pixels), an SVG (Qt SVG's generator: the curves, axes and texts as
// vector paths and text) or a PDF (QPdfWriter: vector too, one page the
// picture's size), by the file name's ending. A file is written by
// OutputFile (table/outputfile.h): whole or not at all, a failure leaving
// an existing file as it was.
//
// Each picture's memory is asked of the budget first (memorybudget.h): an
// export is a late action, and a PNG at scale 2 of a large window is tens
// of megabytes before it is encoded.

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QGraphicsView;

// A plot file that could not be written; what() names it and says why
// (UTF-8).
class EPlotFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum class PlotFileKind { Png, Svg, Pdf };

// The kind a file name asks for by its ending, in any case; none for
// another ending.
std::optional<PlotFileKind> PlotFileKindOf(const QString &fileName);

// The charts to draw, top to bottom, all children of one widget.
using PlotCharts = std::vector<QGraphicsView *>;

// The rectangle the charts cover in their parent: the picture's logical
// size.
QSize ChartsSize(const PlotCharts &charts);

// What drawing the charts at `size` into `kind` at `pixelRatio` takes at
// its peak, for the budget.
std::int64_t PlotPictureBytes(PlotFileKind kind, QSize size, double pixelRatio);

// The charts as pixels: ChartsSize() times `pixelRatio`, that ratio set on
// the image. Throws EOutOfMemory with `memoryMessage` when the budget has
// no room for it.
QImage PlotImage(const PlotCharts &charts, double pixelRatio,
                 const char *memoryMessage);

// Writes the charts into `path` (the file system's bytes), of the kind its
// ending names, at
// ChartsSize(): a PNG times `pixelRatio`, an SVG or a PDF in vectors at
// 96 per inch. Throws EPlotFileError, or EOutOfMemory with
// `memoryMessage`.
void WritePlotFile(const std::string &path, const PlotCharts &charts,
                   double pixelRatio, const char *memoryMessage);
