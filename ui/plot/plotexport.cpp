#include "ui/plot/plotexport.h"

#include "table/tabletexts.h"
#include "ui/forms/memorybudget.h"
#include "ui/uitexts.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <cmath>

namespace {

// Beyond the pixels: the painter's and the encoder's own, the text of an
// SVG's or a PDF's paths (a few thousand points: the curves are thinned to
// the screen's columns).
constexpr std::int64_t kPictureOverhead = std::int64_t{16} << 20;

QRect ChartsRect(const PlotCharts &charts) {
  QRect area;
  for (const QGraphicsView *view : charts)
    area |= view->geometry();
  return area;
}

// The charts at the painter's origin, on white: the gap between them too.
void DrawCharts(QPainter &painter, const PlotCharts &charts) {
  const QRect area = ChartsRect(charts);
  painter.fillRect(QRect(QPoint(0, 0), area.size()), Qt::white);
  for (QGraphicsView *view : charts)
    view->render(&painter, QRectF(view->geometry().translated(-area.topLeft())),
                 view->viewport()->rect(), Qt::IgnoreAspectRatio);
}

// The dots per inch the charts' texts were laid out for.
int ChartsDpi(const PlotCharts &charts) {
  return charts.empty() ? 96 : charts.front()->logicalDpiY();
}

[[noreturn]] void Fail(QSaveFile &file, const QString &fileName,
                       const char *why) {
  const QFileInfo folder(QFileInfo(fileName).absolutePath());
  const QString reason =
      folder.isDir() ? QString(why)
                     : QString(tabletext::kNoFolder)
                           .arg(QDir::toNativeSeparators(folder.filePath()));
  const QString message = QString(uitext::kPlotFileFailed)
                              .arg(QDir::toNativeSeparators(fileName),
                                   reason + " (" + file.errorString() + ")");
  file.cancelWriting(); // the temporary file goes, an old file stays
  throw EPlotFileError(message.toStdString());
}

void WriteSvg(QSaveFile &file, const PlotCharts &charts) {
  const QSize size = ChartsSize(charts);
  QSvgGenerator svg;
  svg.setOutputDevice(&file);
  svg.setSize(size);
  svg.setViewBox(QRect(QPoint(0, 0), size));
  svg.setResolution(ChartsDpi(charts));
  svg.setTitle(uitext::kPlotTitle);
  QPainter painter;
  if (!painter.begin(&svg))
    Fail(file, file.fileName(), tabletext::kWriteStopped);
  DrawCharts(painter, charts);
  painter.end();
}

void WritePdf(QSaveFile &file, const PlotCharts &charts) {
  const QSize size = ChartsSize(charts);
  const int dpi = ChartsDpi(charts);
  QPdfWriter pdf(&file);
  pdf.setTitle(uitext::kPlotTitle);
  pdf.setCreator(QStringLiteral("series-table"));
  pdf.setResolution(dpi);
  // One page the picture's size, no margins.
  pdf.setPageSize(QPageSize(QSizeF(size) / dpi, QPageSize::Inch));
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter;
  if (!painter.begin(&pdf))
    Fail(file, file.fileName(), tabletext::kWriteStopped);
  // The page holds whole points: the picture fills it exactly.
  painter.scale(pdf.width() / static_cast<double>(size.width()),
                pdf.height() / static_cast<double>(size.height()));
  DrawCharts(painter, charts);
  painter.end();
}

} // namespace

std::optional<PlotFileKind> PlotFileKindOf(const QString &fileName) {
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  if (suffix == "png")
    return PlotFileKind::Png;
  if (suffix == "svg")
    return PlotFileKind::Svg;
  if (suffix == "pdf")
    return PlotFileKind::Pdf;
  return std::nullopt;
}

QSize ChartsSize(const PlotCharts &charts) { return ChartsRect(charts).size(); }

std::int64_t PlotPictureBytes(PlotFileKind kind, QSize size,
                              double pixelRatio) {
  if (kind != PlotFileKind::Png)
    return kPictureOverhead;
  // The image, and a copy of it that an encoder or a clipboard may make.
  const double pixels = std::ceil(size.width() * pixelRatio) *
                        std::ceil(size.height() * pixelRatio);
  return static_cast<std::int64_t>(pixels) * 4 * 2 + kPictureOverhead;
}

QImage PlotImage(const PlotCharts &charts, double pixelRatio,
                 const char *memoryMessage) {
  const QSize size = ChartsSize(charts);
  NeedMemory(PlotPictureBytes(PlotFileKind::Png, size, pixelRatio),
             memoryMessage);
  QImage image(size * pixelRatio, QImage::Format_RGB32);
  image.setDevicePixelRatio(pixelRatio);
  // The texts at the size the window shows them.
  const int dotsPerMeter = qRound(ChartsDpi(charts) * pixelRatio / 0.0254);
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawCharts(painter, charts);
  return image;
}

void WritePlotFile(const QString &fileName, const PlotCharts &charts,
                   double pixelRatio, const char *memoryMessage) {
  const std::optional<PlotFileKind> kind = PlotFileKindOf(fileName);
  if (!kind)
    throw EPlotFileError(
        QString(uitext::kPlotFileFailed)
            .arg(QDir::toNativeSeparators(fileName), uitext::kPlotFileKinds)
            .toStdString());
  // The memory first, then the file.
  QImage image;
  if (*kind == PlotFileKind::Png)
    image = PlotImage(charts, pixelRatio, memoryMessage);
  else
    NeedMemory(PlotPictureBytes(*kind, ChartsSize(charts), pixelRatio),
               memoryMessage);
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    Fail(file, fileName, tabletext::kCannotOpen);
  switch (*kind) {
  case PlotFileKind::Png:
    if (!image.save(&file, "PNG"))
      Fail(file, fileName, tabletext::kWriteStopped);
    break;
  case PlotFileKind::Svg:
    WriteSvg(file, charts);
    break;
  case PlotFileKind::Pdf:
    WritePdf(file, charts);
    break;
  }
  if (!file.commit())
    Fail(file, fileName, tabletext::kWriteStopped);
}
