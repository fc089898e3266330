/*
 * Draws a table's rows as two charts over a shared x axis and redraws the series for another
 * number of terms without touching the table. Plot thins the rows into table_ and shows them; a
 * change in the n field either returns to those rows or starts a computation, whose result comes
 * back to the GUI thread through Recalculated. Both ways end in ShowCurves, which sets the points
 * and the logarithmic range, then calls Arrange for the ticks and the alignment of the two plot
 * areas. generation_ ties a result to the request that asked for it, so that late ones are
 * dropped.
 */
#include "ui/plotwindow.h"

#include "ui/axisticks.h"
#include "ui/plotplacement.h"
#include "ui/seriestable.h"

#include <QAction>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QScatterSeries>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using Points = std::vector<MinMaxDecimator::Point>;

constexpr int kMarkersUpTo = 200;        // points are marked on short runs only
constexpr QSize kWantedSize{760, 600};   // client size, when the screen allows
constexpr QSize kSmallestSize{340, 320}; // beside the main window, at least
constexpr double kNoDifferenceFloor = 1e-10; // when every |Y - S| is zero
const QMargins kChartMargins{6, 4, 14, 4};

const QColor kFunctionColor(0, 90, 200);
const QColor kSeriesColor(235, 80, 0);
const QColor kDifferenceColor(0, 130, 60);
const QColor kZeroColor(150, 0, 150);

QList<QPointF> ToPoints(const Points &kept) {
  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(kept.size()));
  for (const auto &[x, y] : kept)
    points.append(QPointF(x, y));
  return points;
}

// The chart takes ownership of the series. Axes can be attached to it once both the series and the
// axis have been added to the same chart.
QLineSeries *AddLine(QChart *chart, const QString &name, const QPen &pen) {
  auto *series = new QLineSeries(chart);
  series->setName(name);
  series->setPen(pen);
  chart->addSeries(series);
  return series;
}

// Flat caps add nothing to the ends of the dashes, so the gaps in the S line stay wide enough for
// Y to show through.
QPen Pen(const QColor &color, qreal width, Qt::PenStyle style) {
  QPen pen(color, width, style, Qt::FlatCap, Qt::RoundJoin);
  return pen;
}

// The axis has no owner until addAxis hands it to a chart. By default a category's label stands in
// its middle; here it stands at its end value, which is where SetTicks puts the tick.
QCategoryAxis *TickedAxis(const QString &title) {
  auto *axis = new QCategoryAxis;
  axis->setTitleText(title);
  axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  return axis;
}

QChart *MakeChart(const QString &title, const QLocale &locale) {
  auto *chart = new QChart;
  chart->setTitle(title);
  chart->setLocalizeNumbers(true); // the regional decimal separator
  chart->setLocale(locale);
  chart->setMargins(kChartMargins);
  chart->setBackgroundRoundness(0);
  return chart;
}

QChartView *MakeView(QChart *chart, QWidget *parent) {
  auto *view = new QChartView(chart, parent);
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumSize(200, 120);
  view->setFrameShape(QFrame::NoFrame);
  return view;
}

// Puts `ticks` on a category axis spanning [low, high]: each category ends
// at a tick and is named after it, so its label stands on its value.
void SetTicks(QCategoryAxis *axis, double low, double high,
              const AxisTicks &ticks) {
  // The old categories go first: a category axis refuses a label it already has, and an end value
  // not above the previous one, so new ticks appended after old ones could be lost.
  for (const QString &label : axis->categoriesLabels())
    axis->remove(label);
  // The first category needs a start below its end: ticks at 0.2 and 0.4 with a step of 0.2 start
  // at 0.
  axis->setStartValue(ticks.values.empty() ? low
                                           : ticks.values.front() - ticks.step);
  for (std::size_t i = 0; i < ticks.values.size(); ++i)
    axis->append(ticks.labels[static_cast<qsizetype>(i)], ticks.values[i]);
  axis->setRange(low, high);
}

// As many ticks as fit along `length` pixels with room around each label:
// labels side by side along x, stacked with a line between them along y.
AxisTicks FittingTicks(double low, double high, double length, bool across,
                       const QFont &font, const QLocale &locale) {
  const QFontMetricsF metrics(font);
  // Tries fewer and fewer ticks until their labels fit, measuring again each time because another
  // step gives other labels. Along y with a font 15 pixels high each label needs 36 pixels, so 200
  // pixels begin at 8 ticks (288 needed) and settle for 5 (180). When even the try with 2 fails,
  // the limit of 1 is taken unmeasured.
  for (int most = std::clamp(static_cast<int>(length / 24), 2, 16); most > 1;
       --most) {
    AxisTicks ticks = LinearTicks(low, high, most, locale);
    double widest = 0;
    for (const QString &label : ticks.labels)
      widest = std::max(widest, metrics.horizontalAdvance(label));
    const double each = across ? widest + 3 * metrics.averageCharWidth() + 8
                               : 2.4 * metrics.height();
    if (static_cast<double>(ticks.values.size()) * each <= length)
      return ticks;
  }
  return LinearTicks(low, high, 1, locale);
}

// [low, high] around the data, with a little room when it is one value.
std::pair<double, double> Around(double low, double high) {
  if (low < high)
    return {low, high};
  // A range of no width would leave the axis nothing to span: 2 alone becomes [1.9, 2.1], and 0,
  // which has no 5 % of its own, becomes [-0.05, 0.05].
  const double pad = low != 0 ? std::fabs(low) * 0.05 : 0.05;
  return {low - pad, high + pad};
}

std::pair<double, double> ValueRange(const Points &a, const Points &b) {
  double low = HUGE_VAL, high = -HUGE_VAL;
  for (const Points *points : {&a, &b})
    for (const auto &[x, y] : *points) {
      low = std::min(low, y);
      high = std::max(high, y);
    }
  if (low > high)
    return {0.0, 1.0};
  return Around(low, high);
}

// The x at which something is drawn, ascending and without repeats. A recalculation for another n
// works through these alone, so its cost follows the thinned picture and not the length of the
// table. One x may come from several curves, hence the sort and unique.
std::vector<float> PlottedX(const ThinnedRows &rows) {
  std::vector<float> xs;
  for (const Points *points : {&rows.y, &rows.s, &rows.diff})
    for (const auto &point : *points)
      xs.push_back(static_cast<float>(point.first)); // was a single: exact
  for (const double x : rows.zeroDiffX)
    xs.push_back(static_cast<float>(x));
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  return xs;
}

} // namespace

PlotWindow::PlotWindow(QWidget *parent)
    : QWidget(parent, Qt::Window),
      separator_(QLocale::system().decimalPoint().toStdString()) {
  setWindowTitle("График: Y(x), S(x) и |Y(x) − S(x)|");
  setMinimumSize(kSmallestSize);
  const QLocale locale = PlotLocale(QLocale::system());

  values_ = MakeChart("Функция Y(x) и её ряд S(x)", locale);
  // S dashed over a wider solid Y: where they coincide, Y shows between
  // the dashes.
  function_ = AddLine(values_, "Y(x)", Pen(kFunctionColor, 3.5, Qt::SolidLine));
  series_ = AddLine(values_, "S(x)", Pen(kSeriesColor, 2, Qt::DashLine));
  auto *x = TickedAxis("x");
  auto *y = TickedAxis("Y, S");
  // Arrange and ShowCurves find the axes again by orientation, take the first and cast it without
  // a check. Each chart must therefore keep a single axis per direction, of the type given here:
  // category axes, except for the logarithmic one of the differences.
  values_->addAxis(x, Qt::AlignBottom);
  values_->addAxis(y, Qt::AlignLeft);
  for (QLineSeries *s : {function_, series_}) {
    s->attachAxis(x);
    s->attachAxis(y);
  }

  differences_ =
      MakeChart("Разность |Y(x) − S(x)|, логарифмическая шкала", locale);
  difference_ =
      AddLine(differences_, "|Y − S|", Pen(kDifferenceColor, 2, Qt::SolidLine));
  zeros_ = new QScatterSeries(differences_);
  zeros_->setName("|Y − S| = 0 (на нижней линии)");
  zeros_->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
  zeros_->setMarkerSize(9);
  zeros_->setColor(kZeroColor);
  zeros_->setBorderColor(kZeroColor);
  differences_->addSeries(zeros_);
  auto *dx = TickedAxis("x");
  auto *dy = new QLogValueAxis;
  dy->setTitleText("|Y − S|");
  dy->setLabelFormat("%.3G"); // "0,001", "1E-12"
  differences_->addAxis(dx, Qt::AlignBottom);
  differences_->addAxis(dy, Qt::AlignLeft);
  for (QXYSeries *s : std::initializer_list<QXYSeries *>{difference_, zeros_}) {
    s->attachAxis(dx);
    s->attachAxis(dy);
  }

  terms_ = new QSpinBox(this);
  terms_->setRange(0, INT_MAX);
  terms_->setAccelerated(true);
  terms_->setToolTip("Число членов ряда S(x) на графике; таблица не меняется");
  note_ = new QLabel(this);
  note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto *termsLabel = new QLabel("Членов ряда n =", this);
  termsLabel->setBuddy(terms_);

  auto *top = new QHBoxLayout;
  top->addWidget(termsLabel);
  top->addWidget(terms_);
  top->addSpacing(12);
  top->addWidget(note_, 1);
  valuesView_ = MakeView(values_, this);
  differencesView_ = MakeView(differences_, this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  layout->addLayout(top);
  layout->addWidget(valuesView_, 3);
  layout->addWidget(differencesView_, 2);

  connect(terms_, &QSpinBox::valueChanged, this, &PlotWindow::TermsChanged);
  // A computation calls back at its end and not on the way, so its progress is polled by this
  // timer while it runs.
  progress_.setInterval(200);
  connect(&progress_, &QTimer::timeout, this, &PlotWindow::ShowProgress);
  // Arranging waits for the layout to give the views their sizes.
  arrange_.setSingleShot(true);
  arrange_.setInterval(0);
  connect(&arrange_, &QTimer::timeout, this, &PlotWindow::Arrange);

  auto *close = new QAction(this);
  close->setShortcut(Qt::Key_Escape);
  // Escape then works whichever child has the focus, the n field included, and goes through
  // closeEvent like any other close.
  close->setShortcutContext(Qt::WindowShortcut);
  connect(close, &QAction::triggered, this, &QWidget::close);
  addAction(close);
}

PlotWindow::~PlotWindow() { recalculation_.Cancel(); }

void PlotWindow::Plot(const SeriesTable &table, std::int32_t terms) {
  recalculation_.Cancel();
  // A result of the previous table may already be queued for this thread, where Cancel cannot
  // reach it; the new number makes it stale.
  ++generation_;
  progress_.stop();

  const QScreen *screen =
      this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  // Thinning goes by physical pixels: a screen 1920 wide at a ratio of 1.5 counts as 2880 columns.
  const int columns =
      screen ? std::max(static_cast<int>(screen->size().width() *
                                         screen->devicePixelRatio()),
                        512)
             : 2048;
  table_ = ThinRows(
      table.Size(),
      [&table](std::int64_t i) -> const TSeriesRow & {
        return table.Row(static_cast<int>(i));
      },
      columns);
  plottedX_ = PlottedX(table_);
  empty_ = table.Size() == 0;
  // The ends of the x axis come from the first and last rows, which takes the rows to be in
  // ascending x.
  std::tie(xLow_, xHigh_) =
      empty_ ? std::pair(0.0, 1.0)
             : Around(table.Row(0).x, table.Row(table.Size() - 1).x);
  tableTerms_ = std::max(terms, 0); // every n below 1 sums no term
  shownTerms_ = tableTerms_;

  function_->replace(ToPoints(table_.y));
  function_->setPointsVisible(function_->count() <= kMarkersUpTo);
  {
    // Unblocked, setValue would run TermsChanged, which would draw the curves once before the note
    // is set and ShowCurves draws them again below.
    const QSignalBlocker quiet(terms_);
    terms_->setValue(tableTerms_);
  }
  ShowNote(empty_ ? "В таблице нет строк: нажмите «Вычислить» в главном окне"
                  : QString());
  ShowCurves(table_.s, table_.diff, table_.zeroDiffX);
}

void PlotWindow::TermsChanged(int n) {
  const unsigned generation = ++generation_;
  if (n == tableTerms_ || plottedX_.empty()) {
    // The table's own rows, thinned: nothing to compute.
    recalculation_.Cancel();
    progress_.stop();
    shownTerms_ = n;
    // With an empty table any n leads here, and the note saying why nothing is drawn has to stay.
    ShowNote(empty_ ? note_->text() : QString());
    ShowCurves(table_.s, table_.diff, table_.zeroDiffX);
    return;
  }
  // The callback carries copies of the number and n, since the field may have moved on by the time
  // it runs.
  recalculation_.Start(
      plottedX_, n, separator_,
      [this, generation, n](const Recalculation::Result &result) {
        // On a worker thread: hand the rows to the GUI thread.
        QMetaObject::invokeMethod(
            this,
            [this, generation, n, result] {
              // This check runs on the GUI thread, where generation_ is also changed, so it needs
              // no lock. If 50 is asked for as request 7 and 500 as request 8, a late result of 7
              // finds 8 here and is dropped.
              if (generation == generation_)
                Recalculated(n, result);
            },
            Qt::QueuedConnection);
      });
  // The timer first fires after 200 ms; this call fills the note until then.
  ShowProgress();
  progress_.start();
}

void PlotWindow::Recalculated(std::int32_t n,
                              const Recalculation::Result &result) {
  progress_.stop();
  if (!result.error.empty()) {
    // The picture keeps the last n that could be computed.
    ShowNote(
        QString("n = %1: %2").arg(n).arg(QString::fromStdString(result.error)),
        true);
    emit Redrawn();
    return;
  }
  Points s, diff;
  std::vector<double> zeroX;
  // Y does not depend on n, so function_ keeps its points. A difference of zero has no place on a
  // logarithmic axis: its x goes to the markers instead of the line.
  for (const TSeriesRow &row : result.rows) {
    s.emplace_back(row.x, row.s);
    if (row.diff > 0)
      diff.emplace_back(row.x, row.diff);
    else
      zeroX.push_back(row.x);
  }
  shownTerms_ = n;
  ShowNote(QString());
  ShowCurves(s, diff, zeroX);
}

void PlotWindow::ShowCurves(const Points &s, const Points &diff,
                            const std::vector<double> &zeroX) {
  // Kept because Arrange needs the y range of S again after a resize, when no new rows arrive.
  shownS_ = s;
  series_->replace(ToPoints(s));
  difference_->replace(ToPoints(diff));
  for (QLineSeries *line : {series_, difference_})
    line->setPointsVisible(line->count() <= kMarkersUpTo);

  // The zeros sit on the lowest line of the logarithmic axis, a decade
  // below the smallest difference or more.
  double tiny = HUGE_VAL, big = 0;
  for (const auto &point : diff) {
    tiny = std::min(tiny, point.second);
    big = std::max(big, point.second);
  }
  if (!(tiny <= big))
    tiny = big = kNoDifferenceFloor;
  // The range runs between whole powers of the step. With 2 decades a tick the step is 100: a
  // smallest difference of 3e-7 gives -3.26, rounded down to -4, a floor of 1e-8; a largest of
  // 5e-5 gives a top of 1e-4. The 1e-9 keeps a value that is itself such a power from slipping a
  // whole step through rounding in the logarithm.
  const int decades = DecadesPerTick(tiny, big, 6);
  const double step = std::pow(10.0, decades);
  const double floor =
      std::pow(step, std::floor(std::log10(tiny) / decades + 1e-9));
  double top = std::pow(step, std::ceil(std::log10(big) / decades - 1e-9));
  // When all differences equal one power of the step, floor and top coincide, and the axis is
  // given one step of height.
  if (!(top > floor))
    top = floor * step;
  QList<QPointF> zeros;
  for (const double x : zeroX)
    zeros.append(QPointF(x, floor));
  zeros_->replace(zeros);
  for (QLegendMarker *marker : differences_->legend()->markers(zeros_))
    marker->setVisible(!zeros.isEmpty());

  auto *dy =
      static_cast<QLogValueAxis *>(differences_->axes(Qt::Vertical).front());
  dy->setBase(step);
  // A little room below the floor, so that its markers show whole.
  dy->setRange(floor / std::pow(step, 0.06), top);
  // The title and the labels of the new range both affect the layout, so they are in place before
  // Arrange measures it. Redrawn comes last, when the picture is complete.
  UpdateTitles();
  Arrange();
  emit Redrawn();
}

void PlotWindow::UpdateTitles() {
  values_->setTitle(
      QString("Функция Y(x) и её ряд S(x) при n = %1").arg(shownTerms_));
}

void PlotWindow::ShowNote(const QString &text, bool error) {
  note_->setText(text);
  note_->setStyleSheet(error ? "color: #b00000;" : QString());
}

void PlotWindow::ShowProgress() {
  // Cut to a whole percent, so 99.9 % reads as 99. The n named in the note is the one in the
  // field, being computed, while the chart's title still names the one drawn.
  const int percent = static_cast<int>(recalculation_.Progress() * 100);
  ShowNote(QString("Считается S(x) при n = %1… %2 %")
               .arg(terms_->value())
               .arg(percent));
}

void PlotWindow::Arrange() {
  // A pass still waiting on the timer would repeat what this one does.
  arrange_.stop();
  const auto *x =
      static_cast<QCategoryAxis *>(values_->axes(Qt::Horizontal).front());
  const auto *y =
      static_cast<QCategoryAxis *>(values_->axes(Qt::Vertical).front());
  const QLocale locale = values_->locale();
  // The plot areas of the last layout, or a guess before the first one.
  QRectF area = values_->plotArea();
  if (area.width() < 50 || area.height() < 30)
    area =
        QRectF(0, 0, valuesView_->width() - 110, valuesView_->height() - 110);
  // One set of x ticks serves both charts, so their vertical grid lines carry the same values.
  const AxisTicks xTicks =
      FittingTicks(xLow_, xHigh_, area.width(), true, x->labelsFont(), locale);
  const auto [yLow, yHigh] = ValueRange(table_.y, shownS_);
  const AxisTicks yTicks =
      FittingTicks(yLow, yHigh, area.height(), false, y->labelsFont(), locale);
  for (QChart *chart : {values_, differences_})
    SetTicks(static_cast<QCategoryAxis *>(chart->axes(Qt::Horizontal).front()),
             xLow_, xHigh_, xTicks);
  SetTicks(static_cast<QCategoryAxis *>(values_->axes(Qt::Vertical).front()),
           yLow, yHigh, yTicks);
  AlignPlotAreas();
}

void PlotWindow::AlignPlotAreas() {
  // Each chart lays itself out; then the one whose axis labels are
  // narrower moves its plot area in to match the other.
  for (QChart *chart : {values_, differences_}) {
    // The margins still hold what the last call added. Without this reset the areas would be
    // measured with that included, and could not widen again once the labels got narrower.
    chart->setMargins(kChartMargins);
    chart->layout()->activate();
  }
  const qreal left =
      std::max(values_->plotArea().left(), differences_->plotArea().left());
  const qreal right =
      std::min(values_->plotArea().right(), differences_->plotArea().right());
  for (QChart *chart : {values_, differences_}) {
    QMargins margins = kChartMargins;
    // Margins grow by the distance to the common edge: with left edges at 60 and 72, the first
    // chart gets 6 + 12 = 18 and the second keeps 6.
    margins.setLeft(margins.left() + static_cast<int>(std::lround(
                                         left - chart->plotArea().left())));
    margins.setRight(margins.right() + static_cast<int>(std::lround(
                                           chart->plotArea().right() - right)));
    chart->setMargins(margins);
    chart->layout()->activate();
  }
}

void PlotWindow::PlaceBeside(const QWidget &main) {
  const QScreen *screen =
      main.screen() ? main.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr)
    return;
  // This window is not shown yet: its frame is taken to be like main's.
  const QRect mainFrame = main.frameGeometry();
  const QRect mainClient = main.geometry();
  // The frame's thickness on each side, from the outer and inner rectangles: a frame starting at
  // 100 around a client area starting at 108 is 8 wide.
  const QMargins frame(mainClient.left() - mainFrame.left(),
                       mainClient.top() - mainFrame.top(),
                       mainFrame.right() - mainClient.right(),
                       mainFrame.bottom() - mainClient.bottom());
  const QSize grow(frame.left() + frame.right(), frame.top() + frame.bottom());
  const QRect placed =
      PlaceWindow(mainFrame, kWantedSize + grow, kSmallestSize + grow,
                  screen->availableGeometry());
  // PlaceWindow was given sizes with the frame added, while setGeometry takes the client area, so
  // the frame comes off again.
  setGeometry(placed.marginsRemoved(frame));
}

void PlotWindow::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // Restarting the timer merges a burst of resize events into one pass.
  arrange_.start();
}

void PlotWindow::closeEvent(QCloseEvent *event) {
  // Nobody looks at a closed window: stop computing for it.
  if (recalculation_.Running()) {
    recalculation_.Cancel();
    ++generation_;
    progress_.stop();
    ShowNote(QString());
    const QSignalBlocker quiet(terms_);
    // The field goes back to the n of the curves drawn, without a signal that would start a new
    // computation, so a window shown again has field and picture in agreement.
    terms_->setValue(shownTerms_);
  }
  QWidget::closeEvent(event);
}
