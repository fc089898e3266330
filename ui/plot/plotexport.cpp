#include "ui/plot/plotexport.h"

#include "table/outputfile.h"
#include "table/tabletexts.h"
#include "ui/forms/memorybudget.h"
#include "ui/uitexts.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <cmath>
#include <exception>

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

// A picture's bytes into an OutputFile. The first failure is kept and
// told once the encoder is done: told at once, an encoder prints words of
// its own (in English) and stops where the file is already lost.
class PictureDevice : public QIODevice {
public:
  explicit PictureDevice(OutputFile &file) : file_(file) {
    open(QIODevice::WriteOnly);
  }
  std::exception_ptr Failure() const { return failure_; }

protected:
  qint64 readData(char *, qint64) override { return -1; }
  qint64 writeData(const char *data, qint64 size) override {
    if (failure_ == nullptr) {
      try {
        file_.Write({data, static_cast<std::size_t>(size)});
      } catch (...) {
        failure_ = std::current_exception();
      }
    }
    return size;
  }

private:
  OutputFile &file_;
  std::exception_ptr failure_;
};

[[noreturn]] void Fail(const QString &shown, const QString &why) {
  throw EPlotFileError(
      QString(uitext::kPlotFileFailed).arg(shown, why).toStdString());
}

// False when the painter could not start on the device.
bool WriteSvg(QIODevice &file, const PlotCharts &charts) {
  const QSize size = ChartsSize(charts);
  QSvgGenerator svg;
  svg.setOutputDevice(&file);
  svg.setSize(size);
  svg.setViewBox(QRect(QPoint(0, 0), size));
  svg.setResolution(ChartsDpi(charts));
  svg.setTitle(uitext::kPlotTitle);
  QPainter painter;
  if (!painter.begin(&svg))
    return false;
  DrawCharts(painter, charts);
  return painter.end();
}

bool WritePdf(QIODevice &file, const PlotCharts &charts) {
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
    return false;
  // The page holds whole points: the picture fills it exactly.
  painter.scale(pdf.width() / static_cast<double>(size.width()),
                pdf.height() / static_cast<double>(size.height()));
  DrawCharts(painter, charts);
  return painter.end();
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

void WritePlotFile(const std::string &path, const PlotCharts &charts,
                   double pixelRatio, const char *memoryMessage) {
  const QString shown = QDir::toNativeSeparators(QString::fromLocal8Bit(path));
  const std::optional<PlotFileKind> kind = PlotFileKindOf(shown);
  if (!kind)
    Fail(shown, uitext::kPlotFileKinds);
  // The memory first, then the file.
  QImage image;
  if (*kind == PlotFileKind::Png)
    image = PlotImage(charts, pixelRatio, memoryMessage);
  else
    NeedMemory(PlotPictureBytes(*kind, ChartsSize(charts), pixelRatio),
               memoryMessage);
  try {
    OutputFile file(path);
    PictureDevice device(file);
    bool drawn = false;
    switch (*kind) {
    case PlotFileKind::Png:
      drawn = image.save(&device, "PNG");
      break;
    case PlotFileKind::Svg:
      drawn = WriteSvg(device, charts);
      break;
    case PlotFileKind::Pdf:
      drawn = WritePdf(device, charts);
      break;
    }
    if (const std::exception_ptr failure = device.Failure())
      std::rethrow_exception(failure);
    if (!drawn)
      Fail(shown, tabletext::kWriteStopped);
    file.Commit();
  } catch (const EOutputFile &e) {
    Fail(shown, QString::fromUtf8(e.what()));
  }
}
