#include "ui/plotwindow.h"

#include "ui/decimation.h"
#include "ui/seriestable.h"

#include <QChart>
#include <QChartView>
#include <QGuiApplication>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QScreen>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMarkersUpTo = 200; // points are marked on short runs only

QList<QPointF> ToPoints(const std::vector<MinMaxDecimator::Point> &kept) {
  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(kept.size()));
  for (const auto &[x, y] : kept)
    points.append(QPointF(x, y));
  return points;
}

QLineSeries *AddSeries(QChart *chart, const QString &name,
                       const QColor &color) {
  auto *series = new QLineSeries(chart);
  series->setName(name);
  series->setColor(color);
  chart->addSeries(series);
  return series;
}

QChartView *MakeView(QChart *chart, QWidget *parent) {
  auto *view = new QChartView(chart, parent);
  view->setRenderHint(QPainter::Antialiasing);
  return view;
}

} // namespace

PlotWindow::PlotWindow(QWidget *parent)
    : QWidget(parent, Qt::Window), values_(new QChart),
      differences_(new QChart) {
  setWindowTitle("График: Y(x), S(x) и |Y(x) − S(x)|");
  resize(820, 640);

  values_->setTitle("Функция Y(x) и её ряд S(x)");
  function_ = AddSeries(values_, "Y(x)", QColor(0, 0, 192));
  series_ = AddSeries(values_, "S(x)", QColor(224, 0, 0));
  auto *x = new QValueAxis;
  x->setTitleText("x");
  auto *y = new QValueAxis;
  y->setTitleText("Y, S");
  values_->addAxis(x, Qt::AlignBottom);
  values_->addAxis(y, Qt::AlignLeft);
  for (QLineSeries *s : {function_, series_}) {
    s->attachAxis(x);
    s->attachAxis(y);
  }

  differences_->setTitle("Разность |Y(x) − S(x)|, нули не показаны");
  difference_ = AddSeries(differences_, "|Y − S|", QColor(0, 128, 0));
  auto *dx = new QValueAxis;
  dx->setTitleText("x");
  auto *dy = new QLogValueAxis;
  dy->setTitleText("|Y − S|");
  dy->setLabelFormat("%.0e");
  differences_->addAxis(dx, Qt::AlignBottom);
  differences_->addAxis(dy, Qt::AlignLeft);
  difference_->attachAxis(dx);
  difference_->attachAxis(dy);
  differences_->legend()->hide();
  for (QChart *chart : {values_, differences_})
    chart->setLocalizeNumbers(true); // the regional decimal separator
  // One x for both plots: zooming the one moves the other.
  connect(x, &QValueAxis::rangeChanged, dx,
          [dx](qreal min, qreal max) { dx->setRange(min, max); });

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(MakeView(values_, this), 3);
  layout->addWidget(MakeView(differences_, this), 2);
}

void PlotWindow::Plot(const SeriesTable &table) {
  // The rows of the walk that the table holds, in order of x.
  std::vector<const TSeriesRow *> rows;
  rows.reserve(static_cast<std::size_t>(table.Size()));
  for (int i = 0; i < table.Size(); ++i)
    rows.push_back(&table.Row(i));

  const QScreen *screen =
      this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const int columns = screen ? std::max(screen->size().width(), 512) : 2048;
  const double first = rows.empty() ? 0.0 : rows.front()->x;
  const double last = rows.empty() ? 1.0 : rows.back()->x;
  MinMaxDecimator ys(first, last, columns), ss(first, last, columns),
      diffs(first, last, columns);
  double low = HUGE_VAL, high = -HUGE_VAL;
  double tiny = HUGE_VAL, big = -HUGE_VAL;
  for (const TSeriesRow *row : rows) {
    ys.Add(row->x, row->y);
    ss.Add(row->x, row->s);
    low = std::min({low, double(row->y), double(row->s)});
    high = std::max({high, double(row->y), double(row->s)});
    if (row->diff > 0) { // a logarithmic axis has no place for zero
      diffs.Add(row->x, row->diff);
      tiny = std::min(tiny, row->diff);
      big = std::max(big, row->diff);
    }
  }
  function_->replace(ToPoints(ys.Take()));
  series_->replace(ToPoints(ss.Take()));
  difference_->replace(ToPoints(diffs.Take()));
  for (QLineSeries *s : {function_, series_, difference_})
    s->setPointsVisible(s->count() <= kMarkersUpTo);

  // Axes around the data, with a little room when it is a single value.
  const auto around = [](double a, double b) {
    if (!(a < b)) {
      const double pad = std::max(std::fabs(a) * 0.05, 1e-3);
      return std::pair(a - pad, b + pad);
    }
    return std::pair(a, b);
  };
  const auto [x0, x1] = around(first, last);
  const auto [y0, y1] = rows.empty() ? std::pair(0.0, 1.0) : around(low, high);
  auto *x = static_cast<QValueAxis *>(values_->axes(Qt::Horizontal).front());
  x->setRange(x0, x1);
  x->applyNiceNumbers();
  auto *y = static_cast<QValueAxis *>(values_->axes(Qt::Vertical).front());
  y->setRange(y0, y1);
  y->applyNiceNumbers();
  auto *dy = differences_->axes(Qt::Vertical).front();
  if (tiny <= big)
    dy->setRange(tiny / 2, big * 2);
  else
    dy->setRange(1e-10, 1);
}
