#include "ui/plot/plotwindow.h"

#include "table/seriestable.h"
#include "ui/forms/contrast.h"
#include "ui/forms/form.h"
#include "ui/forms/formtexts.h"
#include "ui/forms/memorybudget.h"
#include "ui/plot/axisticks.h"
#include "ui/plot/plotexport.h"
#include "ui/plot/plotfiledialog.h"
#include "ui/plot/plotplacement.h"
#include "ui/plot/termsscale.h"
#include "ui/plot/valueranges.h"
#include "ui/remembered.h"
#include "ui/uitexts.h"

#include <QAction>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsTextItem>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QScatterSeries>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The slider for n. Fusion marks a focused slider by a faint tint of its
// groove alone; a frame in the highlight's colour, made to read on the
// window's background, shows the focus at a glance.
class FocusFramedSlider : public QSlider {
public:
  using QSlider::QSlider;

protected:
  void paintEvent(QPaintEvent *event) override {
    QSlider::paintEvent(event);
    if (!hasFocus())
      return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor frame = Readable(palette().color(QPalette::Highlight),
                                  palette().color(QPalette::Window), 3.0);
    painter.setPen(QPen(frame, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
  }
};

constexpr int kMarkersUpTo = 40; // points are marked on short runs
constexpr qreal kZeroMarker = 9; // a zero's triangle, in pixels
// The least distance between two zeros' markers: apart, not a band.
constexpr double kZeroSpacing = kZeroMarker + 2;
// A new n waits this long for the computation running, then abandons it.
constexpr int kCoalesceMs = 150;
constexpr QSize kWantedSize{760, 600};   // client size, when the screen allows
constexpr QSize kSmallestSize{320, 360}; // beside the main window, at least
// A chart's least height in lines of its labels: a legend row, the x
// labels and title, which Qt Charts elides ("…") once they take more than
// 40 % of the height below the legend, and a plot area for two y labels.
constexpr int kChartLines = 11;
const QMargins kChartMargins{6, 4, 8, 4};
// Pixels beyond the outermost ticks, so that the markers standing on them
// show whole (the zeros' triangles are the widest).
constexpr double kEdgeRoom = 7;
// A legend sample's length: two periods of the dashed pen at least.
constexpr qreal kSampleLength = 30;

// Each of them reads on the charts' white at 4,5 : 1 at least.
const QColor kFunctionColor(0, 90, 200);
const QColor kSeriesColor(205, 70, 0);
const QColor kDifferenceColor(0, 130, 60);
const QColor kZeroColor(150, 0, 150);
const QColor kErrorColor(176, 0, 0); // the note's, when it tells an error

QList<QPointF> ToPoints(const PlotPoints &kept, double xScale, double yScale) {
  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(kept.size()));
  for (const auto &[x, y] : kept)
    points.append(QPointF(x * xScale, y * yScale));
  return points;
}

// |Y - S| > 0 goes in as its decimal logarithm.
QList<QPointF> ToLogPoints(const PlotPoints &kept, double xScale) {
  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(kept.size()));
  for (const auto &[x, y] : kept)
    points.append(QPointF(x * xScale, std::log10(y)));
  return points;
}

QLineSeries *AddLine(QChart *chart, const QString &name, const QPen &pen) {
  auto *series = new QLineSeries(chart);
  series->setName(name);
  series->setPen(pen);
  chart->addSeries(series);
  return series;
}

// Qt Charts draws a solid line segment by segment: round ends join them
// without notches, also in a picture zoomed in (ui/plot/plotexport.h).
QPen Pen(const QColor &color, qreal width, Qt::PenStyle style) {
  return QPen(color, width, style,
              style == Qt::SolidLine ? Qt::RoundCap : Qt::FlatCap,
              Qt::RoundJoin);
}

QCategoryAxis *TickedAxis(const QString &title) {
  auto *axis = new QCategoryAxis;
  axis->setTitleText(title);
  axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  return axis;
}

// An x axis below and a y axis titled `yTitle` on the left, both ticked by
// SetTicks, for `series`.
void AddAxes(QChart *chart, const QString &yTitle,
             std::initializer_list<QXYSeries *> series) {
  auto *x = TickedAxis("x");
  auto *y = TickedAxis(yTitle);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  for (QXYSeries *s : series) {
    s->attachAxis(x);
    s->attachAxis(y);
  }
}

QChart *MakeChart(const QLocale &locale) {
  auto *chart = new QChart;
  chart->setLocalizeNumbers(true); // the regional decimal separator
  chart->setLocale(locale);
  chart->setMargins(kChartMargins);
  // No grey frame around the white: its room goes to the plot.
  chart->layout()->setContentsMargins(0, 0, 0, 0);
  chart->setBackgroundRoundness(0);
  return chart;
}

QChartView *MakeView(QChart *chart, QWidget *parent) {
  auto *view = new QChartView(chart, parent);
  view->setRenderHint(QPainter::Antialiasing);
  // Room for the legend, both axes and a few ticks, so none is elided.
  const QFontMetrics metrics(chart->axes(Qt::Horizontal).front()->labelsFont());
  view->setMinimumSize(200, kChartLines * metrics.height());
  view->setFrameShape(QFrame::NoFrame);
  // A chart shows no focus: Tab goes by it (Qt makes the viewport take
  // it), and its menu's actions have keys of the window's. A click takes
  // the focus, from n too, so that Ctrl+C then copies the picture.
  view->viewport()->setFocusPolicy(Qt::NoFocus);
  view->setFocusPolicy(Qt::ClickFocus);
  return view;
}

QCategoryAxis *AxisOf(QChart *chart, Qt::Orientation orientation) {
  return static_cast<QCategoryAxis *>(chart->axes(orientation).front());
}

// Puts `ticks` on a category axis spanning [low, high], all in chart units
// of `scale`: each category ends at a tick and is named after it, so its
// label stands on its value.
void SetTicks(QCategoryAxis *axis, double low, double high,
              const AxisTicks &ticks, double scale = 1) {
  for (const QString &label : axis->categoriesLabels())
    axis->remove(label);
  axis->setStartValue(
      (ticks.values.empty() ? low : ticks.values.front() - ticks.step) * scale);
  for (std::size_t i = 0; i < ticks.values.size(); ++i)
    axis->append(ticks.labels[static_cast<qsizetype>(i)],
                 ticks.values[i] * scale);
  axis->setRange(low * scale, high * scale);
}

} // namespace

// The legend along the top of a chart, of our own: QChart's shows each
// series as a colour square, so that a solid and a dashed line of it read
// alike. Each entry is a sample drawn with its series' own pen (a stretch
// of the line, solid or dashed, or the scatter's marker) and its name;
// entries that do not fit across the chart go on to another row, so none
// is elided.
class PlotWindow::PenLegend {
public:
  explicit PenLegend(QChart *chart) : chart_(chart) { chart->legend()->hide(); }

  void Add(QXYSeries *series) {
    Entry entry{series, nullptr, new QGraphicsTextItem(chart_)};
    entry.text->document()->setDocumentMargin(0);
    entry.text->setFont(chart_->legend()->font());
    entry.text->setDefaultTextColor(chart_->legend()->labelColor());
    if (auto *scatter = qobject_cast<QScatterSeries *>(series)) {
      const qreal size = scatter->markerSize();
      auto *marker = new QGraphicsPolygonItem(
          QPolygonF(
              {QPointF(0, size), QPointF(size / 2, 0), QPointF(size, size)}),
          chart_);
      marker->setPen(QPen(scatter->borderColor()));
      marker->setBrush(scatter->color());
      entry.sample = marker;
    } else {
      auto *line = new QGraphicsLineItem(0, 0, kSampleLength, 0, chart_);
      line->setPen(series->pen());
      entry.sample = line;
    }
    for (QGraphicsItem *item :
         {entry.sample, static_cast<QGraphicsItem *>(entry.text)})
      item->setZValue(10); // above the chart's background
    entries_.push_back(entry);
  }

  void SetShown(const QXYSeries *series, bool shown) {
    for (Entry &entry : entries_)
      if (entry.series == series)
        entry.shown = shown;
  }

  // Sets the names the series have now and lays the entries out in
  // centred rows from `top` across the chart; returns the rows' height.
  qreal Layout(qreal top) {
    constexpr qreal kGap = 5, kBetween = 14;
    const qreal width = chart_->size().width() - 8;
    struct Row {
      std::vector<Entry *> entries;
      qreal width = 0;
    };
    std::vector<Row> rows;
    for (Entry &entry : entries_) {
      entry.sample->setVisible(entry.shown);
      entry.text->setVisible(entry.shown);
      if (!entry.shown)
        continue;
      entry.text->setPlainText(entry.series->name());
      const qreal each = Width(entry);
      if (rows.empty() || (!rows.back().entries.empty() &&
                           rows.back().width + kBetween + each > width))
        rows.emplace_back();
      Row &row = rows.back();
      row.width += (row.entries.empty() ? 0 : kBetween) + each;
      row.entries.push_back(&entry);
    }
    qreal y = top;
    for (const Row &row : rows) {
      qreal height = 0;
      for (const Entry *entry : row.entries)
        height = std::max({height, entry->text->boundingRect().height(),
                           entry->sample->boundingRect().height()});
      qreal x = (chart_->size().width() - row.width) / 2;
      for (Entry *entry : row.entries) {
        const QRectF sample = entry->sample->boundingRect();
        const QRectF text = entry->text->boundingRect();
        entry->sample->setPos(x - sample.left(),
                              y + (height - sample.height()) / 2 -
                                  sample.top());
        entry->text->setPos(x + SampleWidth(*entry) + kGap,
                            y + (height - text.height()) / 2);
        x += Width(*entry) + kBetween;
      }
      y += height + 2;
    }
    return y - top;
  }

  QList<LegendEntry> Entries() const {
    QList<LegendEntry> entries;
    for (const Entry &entry : entries_) {
      QPen pen;
      if (auto *line = dynamic_cast<QGraphicsLineItem *>(entry.sample))
        pen = line->pen();
      else if (auto *shape =
                   dynamic_cast<QAbstractGraphicsShapeItem *>(entry.sample))
        pen = shape->pen();
      entries.append({entry.text->toPlainText(), pen, SampleWidth(entry),
                      entry.text->isVisible()});
    }
    return entries;
  }

private:
  struct Entry {
    QXYSeries *series;
    QGraphicsItem *sample;
    QGraphicsTextItem *text;
    bool shown = true;
  };

  static qreal SampleWidth(const Entry &entry) {
    if (auto *line = dynamic_cast<QGraphicsLineItem *>(entry.sample))
      return line->line().length();
    return entry.sample->boundingRect().width();
  }
  static qreal Width(const Entry &entry) {
    return SampleWidth(entry) + 5 + entry.text->boundingRect().width();
  }

  QChart *chart_;
  std::vector<Entry> entries_;
};

PlotView *NewPlotWindow(QWidget *parent) { return new PlotWindow(parent); }

PlotWindow::PlotWindow(QWidget *parent)
    : PlotView(parent, Qt::Window),
      separator_(QLocale::system().decimalPoint().toStdString()) {
  setWindowTitle(uitext::kPlotTitle);
  const QLocale locale = PlotLocale(QLocale::system());
  BuildValuesChart(locale);
  BuildDifferencesChart(locale);
  QBoxLayout *termsRow = BuildTermsRow();
  BuildLayout(termsRow);
  ConnectSignals();
  CloseOnEsc();
  AddPictureActions();
  // At least what the rows and the charts need.
  setMinimumSize(kSmallestSize.expandedTo(layout()->minimumSize()));
}

void PlotWindow::BuildValuesChart(const QLocale &locale) {
  values_ = MakeChart(locale);
  // S dashed over a wider solid Y: where they coincide, Y shows between
  // the dashes.
  function_ = AddLine(values_, "Y(x)", Pen(kFunctionColor, 3.5, Qt::SolidLine));
  series_ = AddLine(values_, "S(x)", Pen(kSeriesColor, 2, Qt::DashLine));
  AddAxes(values_, "Y, S", {function_, series_});
  valuesLegend_ = std::make_unique<PenLegend>(values_);
  valuesLegend_->Add(function_);
  valuesLegend_->Add(series_);
}

void PlotWindow::BuildDifferencesChart(const QLocale &locale) {
  // Legends and axis titles name everything: no chart titles, which would
  // take height from the plots.
  differences_ = MakeChart(locale);
  difference_ =
      AddLine(differences_, "|Y − S|", Pen(kDifferenceColor, 2, Qt::SolidLine));
  zeros_ = new QScatterSeries(differences_);
  zeros_->setName(uitext::kZeroDifferences);
  zeros_->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
  zeros_->setMarkerSize(kZeroMarker);
  zeros_->setColor(kZeroColor);
  zeros_->setBorderColor(kZeroColor);
  differences_->addSeries(zeros_);
  // A logarithmic axis of our own: the series holds log10 |Y - S|, and the
  // ticks at powers of ten are labelled with the powers, all as "1E-6".
  AddAxes(differences_, "|Y − S|", {difference_, zeros_});
  differencesLegend_ = std::make_unique<PenLegend>(differences_);
  differencesLegend_->Add(difference_);
  differencesLegend_->Add(zeros_);
}

QBoxLayout *PlotWindow::BuildTermsRow() {
  terms_ = new QSpinBox(this);
  terms_->setRange(0, INT_MAX);
  terms_->setAccelerated(true);
  terms_->setToolTip(uitext::kTermsTip);
  termsSlider_ = new FocusFramedSlider(Qt::Horizontal, this);
  termsSlider_->setRange(0, LastTermsPosition());
  termsSlider_->setPageStep(5);
  termsSlider_->setFocusPolicy(Qt::StrongFocus);
  termsSlider_->setToolTip(
      QString(uitext::kTermsSliderTip).arg(TermsAt(LastTermsPosition())));
  termsSlider_->setAccessibleName(uitext::kTermsLabel);
  termsSlider_->setMinimumWidth(60);
  note_ = new QLabel(this);
  note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  note_->setWordWrap(true);
  // A line kept for the note, so that the plots do not jump when it comes
  // and goes.
  note_->setMinimumHeight(note_->fontMetrics().lineSpacing());
  note_->setAccessibleDescription(uitext::kNoteDescription);
  auto *termsLabel = new QLabel(uitext::kTermsLabel, this);
  termsLabel->setBuddy(terms_);
  // Tab goes from the field to the slider.
  setTabOrder(terms_, termsSlider_);

  auto *row = new QHBoxLayout;
  row->addWidget(termsLabel);
  row->addWidget(terms_);
  row->addWidget(termsSlider_, 1);
  auto *rows = new QVBoxLayout;
  rows->setSpacing(2);
  rows->addLayout(row);
  rows->addWidget(note_);
  return rows;
}

void PlotWindow::BuildLayout(QBoxLayout *termsRow) {
  valuesView_ = MakeView(values_, this);
  differencesView_ = MakeView(differences_, this);
  valuesView_->setAccessibleName(uitext::kValuesChartName);
  differencesView_->setAccessibleName(uitext::kDifferencesChartName);
  // The ticks follow the views' sizes, which a note of two lines changes.
  for (QChartView *view : {valuesView_, differencesView_})
    view->installEventFilter(this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  layout->addLayout(termsRow);
  layout->addWidget(valuesView_, 5);
  layout->addWidget(differencesView_, 4);
}

void PlotWindow::ConnectSignals() {
  connect(terms_, &QSpinBox::valueChanged, this, &PlotWindow::TermsChanged);
  // The slider sets the field, which computes; the field moves the slider
  // without a word back, so that an n between the slider's steps stays.
  connect(termsSlider_, &QSlider::valueChanged, this,
          [this](int position) { terms_->setValue(TermsAt(position)); });
  restart_.setSingleShot(true);
  connect(&restart_, &QTimer::timeout, this, &PlotWindow::StartPending);
  progress_.setInterval(200);
  connect(&progress_, &QTimer::timeout, this, &PlotWindow::ShowProgress);
  // Arranging waits for the layout to give the views their sizes.
  arrange_.setSingleShot(true);
  arrange_.setInterval(0);
  connect(&arrange_, &QTimer::timeout, this, &PlotWindow::Arrange);
}

void PlotWindow::CloseOnEsc() {
  auto *close = new QAction(this);
  close->setShortcut(Qt::Key_Escape);
  close->setShortcutContext(Qt::WindowShortcut);
  connect(close, &QAction::triggered, this, &QWidget::close);
  addAction(close);
}

void PlotWindow::AddPictureActions() {
  auto *save = new QAction(uitext::kSavePlotAction, this);
  save->setShortcut(QKeySequence::Save);
  connect(save, &QAction::triggered, this,
          [this] { Handle([this] { SavePlot(); }); });
  auto *copy = new QAction(uitext::kCopyPlotAction, this);
  copy->setShortcut(QKeySequence::Copy);
  connect(copy, &QAction::triggered, this,
          [this] { Handle([this] { CopyPlot(); }); });
  for (QAction *action : {save, copy}) {
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
  }
  // The same two in the charts' context menu.
  for (QChartView *view : {valuesView_, differencesView_}) {
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    view->addActions({save, copy});
    view->setAccessibleDescription(uitext::kChartsDescription);
  }
  // Ctrl+C in the n field copies its text while the user has selected
  // some, else the plot.
  terms_->installEventFilter(this);
  termsEdit_ = terms_->findChild<QLineEdit *>();
  if (termsEdit_ != nullptr)
    termsEdit_->installEventFilter(this);
}

void PlotWindow::Handle(const std::function<void()> &action) noexcept {
  try {
    action();
  } catch (const std::exception &error) {
    ShowException(this, error);
  } catch (...) {
    ShowException(this, formtext::kUnknownError);
  }
}

std::vector<QGraphicsView *> PlotWindow::Charts() const {
  return {valuesView_, differencesView_};
}

void PlotWindow::SavePlot() {
  // The dialog and the picture: asked before either touches Qt.
  constexpr std::int64_t kDialogBytes = std::int64_t{16} << 20;
  NeedMemory(kDialogBytes + PlotPictureBytes(PlotFileKind::Png,
                                             ChartsSize(Charts()),
                                             devicePixelRatioF()),
             uitext::kNoMemoryForPlotPicture);
  // The plot's own folder, kept between runs; the table's until one is
  // chosen.
  if (plotFolder_.isEmpty())
    plotFolder_ = remembered::Text(remembered::kPlotFolder);
  if (plotFolder_.isEmpty())
    plotFolder_ = remembered::Text(remembered::kSaveFolder);
  const QString file = askFile_ ? askFile_() : AskPlotFile(this, plotFolder_);
  if (file.isEmpty())
    return;
  if (!askFile_)
    remembered::SetText(remembered::kPlotFolder, plotFolder_);
  WritePlotFile(QFile::encodeName(file).toStdString(), Charts(),
                devicePixelRatioF(), uitext::kNoMemoryForPlotPicture);
  ShowNote(QString(uitext::kPlotSaved).arg(QDir::toNativeSeparators(file)));
}

void PlotWindow::CopyPlot() {
  QGuiApplication::clipboard()->setImage(PlotImage(
      Charts(), devicePixelRatioF(), uitext::kNoMemoryForPlotPicture));
}

void PlotWindow::WriteFile(const std::string &path, QSize size) {
  // Shown off the screen, the window lays its charts out as on it.
  if (!isVisible()) {
    setAttribute(Qt::WA_DontShowOnScreen);
    show();
  }
  // The rest of the window (the n row, a note that wraps by the width)
  // takes what it takes at the width asked for: measured again once the
  // window has it.
  for (int pass = 0; pass < 2; ++pass) {
    layout()->activate();
    resize(size + (this->size() - ChartsSize(Charts())));
  }
  layout()->activate();
  // The views hear of their sizes, and the ticks follow them; twice, since
  // the first arranging starts from a guess of the plot areas.
  for (int pass = 0; pass < 2; ++pass) {
    QCoreApplication::sendPostedEvents();
    Arrange();
  }
  if (ChartsSize(Charts()) != size) {
    const QSize least = minimumSize() - (this->size() - ChartsSize(Charts()));
    throw EPlotFileError(
        QString(uitext::kPlotFileFailed)
            .arg(QDir::toNativeSeparators(QString::fromLocal8Bit(path)),
                 QString(uitext::kPlotTooSmall)
                     .arg(least.width())
                     .arg(least.height()))
            .toStdString());
  }
  WritePlotFile(path, Charts(), 1.0, uitext::kNoMemoryForPlotPicture);
}

PlotWindow::~PlotWindow() { recalculation_.Cancel(); }

QList<PlotWindow::LegendEntry> PlotWindow::Legend(const QChart *chart) const {
  if (chart == values_)
    return valuesLegend_->Entries();
  if (chart == differences_)
    return differencesLegend_->Entries();
  return {};
}

void PlotWindow::Plot(const SeriesTable &table, std::int32_t terms,
                      const QString &whyEmpty) {
  recalculation_.Cancel();
  ++generation_;
  progress_.stop();

  const QScreen *screen =
      this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const int columns =
      screen ? std::max(static_cast<int>(screen->size().width() *
                                         screen->devicePixelRatio()),
                        512)
             : 2048;
  table_ = ThinRows(
      table.Size(),
      [&table](std::int64_t i) { return table.Row(static_cast<int>(i)); },
      columns);
  plottedX_ = PlottedX(table_);
  empty_ = table.Size() == 0;
  std::tie(xLow_, xHigh_) =
      empty_ ? std::pair(0.0, 1.0)
             : Around(table.Row(0).x, table.Row(table.Size() - 1).x);
  xScale_ = ScaleFor(xLow_, xHigh_);
  tableTerms_ = std::max(terms, 0); // every n below 1 sums no term
  shownTerms_ = tableTerms_;
  pending_.reset();
  restart_.stop();
  {
    const QSignalBlocker quiet(terms_), quietSlider(termsSlider_);
    terms_->setValue(tableTerms_);
    termsSlider_->setValue(PositionOf(tableTerms_));
  }
  ShowNote(empty_ ? whyEmpty : QString());
  ShowCurves(table_.s, table_.diff, table_.zeroDiffX);
}

void PlotWindow::TermsChanged(int n) {
  {
    const QSignalBlocker quiet(termsSlider_);
    termsSlider_->setValue(PositionOf(n));
  }
  if (n == tableTerms_ || plottedX_.empty()) {
    // The table's own rows, thinned: nothing to compute.
    ++generation_;
    recalculation_.Cancel();
    pending_.reset();
    restart_.stop();
    progress_.stop();
    shownTerms_ = n;
    if (!empty_)
      ShowNote(QString());
    ShowCurves(table_.s, table_.diff, table_.zeroDiffX);
    return;
  }
  if (recalculation_.Running() && running_.elapsed() < kCoalesceMs) {
    // The running one ends soon, most likely: the latest n follows it.
    pending_ = n;
    if (!restart_.isActive())
      restart_.start(
          std::max(1, kCoalesceMs - static_cast<int>(running_.elapsed())));
    ShowProgress();
    return;
  }
  StartRecalculation(n);
}

void PlotWindow::StartPending() {
  if (pending_)
    StartRecalculation(*pending_);
}

void PlotWindow::StartRecalculation(std::int32_t n) {
  pending_.reset();
  restart_.stop();
  const unsigned generation = ++generation_;
  ++recalculations_;
  running_.start();
  recalculation_.Start(
      plottedX_, n, separator_,
      [this, generation, n](const Recalculation::Result &result) {
        // On a worker thread: hand the rows to the GUI thread.
        QMetaObject::invokeMethod(
            this,
            [this, generation, n, result] {
              if (generation == generation_)
                Recalculated(n, result);
            },
            Qt::QueuedConnection);
      });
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
    StartPending();
    return;
  }
  // A row at each plotted x: every one of them is kept.
  const PlotCurves curves =
      RowsToCurves(0, static_cast<std::int64_t>(result.rows.size()),
                   [&result](std::int64_t i) {
                     return result.rows[static_cast<std::size_t>(i)];
                   });
  shownTerms_ = n;
  ShowNote(QString());
  ShowCurves(curves.s, curves.diff, curves.zeroDiffX);
  // The n asked for meanwhile, if any, goes in now.
  StartPending();
}

void PlotWindow::ShowCurves(const PlotPoints &s, const PlotPoints &diff,
                            const std::vector<double> &zeroX) {
  shownS_ = s;
  std::tie(yLow_, yHigh_) = ValueRange(table_.y, s);
  yScale_ = ScaleFor(yLow_, yHigh_);
  function_->replace(ToPoints(table_.y, xScale_, yScale_));
  series_->replace(ToPoints(s, xScale_, yScale_));
  difference_->replace(ToLogPoints(diff, xScale_));
  for (QLineSeries *line : {function_, series_, difference_})
    line->setPointsVisible(line->count() <= kMarkersUpTo);

  std::tie(tinyDiff_, bigDiff_) = PositiveRange(diff);
  zeroX_ = zeroX;
  differencesLegend_->SetShown(zeros_, !zeroX_.empty());
  series_->setName(QString("S(x), n = %1").arg(shownTerms_));
  Arrange();
  emit Redrawn();
}

void PlotWindow::ShowNote(const QString &text, bool error) {
  note_->setText(text);
  // Red, as far as it reads on the window's background, dark or light.
  const QColor red =
      Readable(kErrorColor, note_->palette().color(note_->backgroundRole()));
  note_->setStyleSheet(error ? QString("color: %1;").arg(red.name())
                             : QString());
}

void PlotWindow::ShowProgress() {
  const int percent = static_cast<int>(recalculation_.Progress() * 100);
  ShowNote(QString(uitext::kComputingS).arg(terms_->value()).arg(percent));
}

void PlotWindow::Arrange() {
  arrange_.stop();
  // The legends' rows first: they take the charts' tops.
  valuesTop_ = kChartMargins.top() + valuesLegend_->Layout(kChartMargins.top());
  differencesTop_ =
      kChartMargins.top() + differencesLegend_->Layout(kChartMargins.top());
  const QLocale locale = values_->locale();
  const QFont font = AxisOf(values_, Qt::Horizontal)->labelsFont();
  // The plot area of the last layout, or a guess before the first one.
  QRectF area = values_->plotArea();
  if (area.width() < 50 || area.height() < 30)
    area =
        QRectF(0, 0, valuesView_->width() - 110, valuesView_->height() - 110);
  // The x axis starts and ends on a labelled tick, with room beyond for the
  // markers standing there.
  const AxisTicks xTicks = FittingTicks(xLow_, xHigh_, area.width(), true, font,
                                        locale, TickSpan::Enclosing);
  const auto [xFrom, xTo] =
      WithRoom(std::min(xTicks.values.front(), xLow_),
               std::max(xTicks.values.back(), xHigh_), area.width(), kEdgeRoom);
  const AxisTicks yTicks =
      FittingTicks(yLow_, yHigh_, area.height(), false, font, locale);
  for (QChart *chart : {values_, differences_})
    SetTicks(AxisOf(chart, Qt::Horizontal), xFrom, xTo, xTicks, xScale_);
  SetTicks(AxisOf(values_, Qt::Vertical), yLow_, yHigh_, yTicks, yScale_);
  // Room on the right for half the last x label, which stands on the last
  // tick.
  rightMargin_ = kChartMargins.right();
  if (!xTicks.labels.isEmpty())
    rightMargin_ = std::max(
        rightMargin_,
        static_cast<int>(
            QFontMetricsF(font).horizontalAdvance(xTicks.labels.back()) / 2 +
            4 - kEdgeRoom));
  ArrangeDifferences();
  AlignPlotAreas();
  ShowZeros();
}

// The zeros as markers on the lowest line, a marker and a little room
// apart at least: of zeros closer than that, the first stands for the
// rest. A huge table's zeros, thinned to the screen's width, would still be
// several to a pixel column of the plot and merge into a solid band.
void PlotWindow::ShowZeros() {
  const QCategoryAxis *x = AxisOf(differences_, Qt::Horizontal);
  // The plot area as laid out; before the window shows, every zero is kept
  // until its views have their sizes.
  const double width = differences_->plotArea().width();
  const double perPixel = isVisible() && width >= 50 && x->max() > x->min()
                              ? (x->max() - x->min()) / width
                              : 0;
  QList<QPointF> zeros;
  double last = -kZeroSpacing;
  for (const double zero : zeroX_) {
    const double at = zero * xScale_;
    const double pixel = perPixel > 0 ? (at - x->min()) / perPixel : 0;
    if (perPixel > 0 && pixel - last < kZeroSpacing)
      continue;
    last = pixel;
    zeros.append(QPointF(at, zeroFloor_));
  }
  zeros_->replace(zeros);
}

void PlotWindow::ArrangeDifferences() {
  QCategoryAxis *dy = AxisOf(differences_, Qt::Vertical);
  double height = differences_->plotArea().height();
  if (height < 30)
    height = differencesView_->height() - 110;
  const AxisTicks ticks = FittingDecadeTicks(
      tinyDiff_, bigDiff_, height, dy->labelsFont(), values_->locale());
  // The zeros sit on the lowest tick (ShowZeros).
  const double floor = ticks.values.front(), top = ticks.values.back();
  zeroFloor_ = floor;
  // Room below the floor and above the top, so that their markers show
  // whole.
  const auto [from, to] = WithRoom(floor, top, height, kEdgeRoom);
  SetTicks(dy, from, to, ticks);
}

void PlotWindow::AlignPlotAreas() {
  // Each chart lays itself out; then the one whose axis labels are
  // narrower moves its plot area in to match the other.
  const auto base = [this](const QChart *chart) {
    QMargins margins = kChartMargins;
    margins.setRight(rightMargin_);
    margins.setTop(static_cast<int>(
        std::ceil(chart == values_ ? valuesTop_ : differencesTop_)));
    return margins;
  };
  for (QChart *chart : {values_, differences_}) {
    chart->setMargins(base(chart));
    chart->layout()->activate();
  }
  const qreal left =
      std::max(values_->plotArea().left(), differences_->plotArea().left());
  const qreal right =
      std::min(values_->plotArea().right(), differences_->plotArea().right());
  for (QChart *chart : {values_, differences_}) {
    QMargins margins = base(chart);
    margins.setLeft(margins.left() + static_cast<int>(std::lround(
                                         left - chart->plotArea().left())));
    margins.setRight(margins.right() + static_cast<int>(std::lround(
                                           chart->plotArea().right() - right)));
    chart->setMargins(margins);
    chart->layout()->activate();
  }
}

void PlotWindow::PlaceBeside(const QWidget &main, const QRect &keepInSight) {
  const QScreen *screen =
      main.screen() ? main.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr)
    return;
  // This window is not shown yet: its frame is taken to be like main's.
  const QRect mainFrame = main.frameGeometry();
  const QRect mainClient = main.geometry();
  const QMargins frame(mainClient.left() - mainFrame.left(),
                       mainClient.top() - mainFrame.top(),
                       mainFrame.right() - mainClient.right(),
                       mainFrame.bottom() - mainClient.bottom());
  const QSize grow(frame.left() + frame.right(), frame.top() + frame.bottom());
  // What stays in sight, from main's frame corner on: its title bar too, by
  // which it can still be moved.
  const QRect keep(mainFrame.topLeft(),
                   main.mapToGlobal(keepInSight.bottomRight()));
  const QRect placed =
      PlaceWindow(mainFrame, keep, kWantedSize + grow, minimumSize() + grow,
                  screen->availableGeometry());
  planned_ = placed.marginsRemoved(frame);
  // Where the user left it in the last run, if anywhere.
  if (const QRect place =
          remembered::Place(remembered::kPlotPlace, minimumSize());
      place.isValid())
    planned_ = place;
  setGeometry(planned_);
  if (QWindow *window = windowHandle())
    window->removeEventFilter(this);
}

void PlotWindow::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // A window manager may place a new window by its own rules when it maps
  // it: the first exposure puts it back where it was planned.
  if (planned_.isValid() && windowHandle() != nullptr)
    windowHandle()->installEventFilter(this);
}

void PlotWindow::WatchTermsSelection(const QObject *watched,
                                     const QEvent *event) {
  if (watched != terms_ && (termsEdit_ == nullptr || watched != termsEdit_))
    return;
  switch (event->type()) {
  case QEvent::KeyPress: {
    const auto *key = static_cast<const QKeyEvent *>(event);
    if (key->matches(QKeySequence::Copy) ||
        (key->key() >= Qt::Key_Shift && key->key() <= Qt::Key_Alt))
      return; // a copy, or a modifier alone, changes no selection
    termsSelectedByUser_ =
        key->matches(QKeySequence::SelectAll) ||
        (key->modifiers() & Qt::ShiftModifier && key->text().isEmpty());
    break;
  }
  case QEvent::MouseButtonPress:
  case QEvent::FocusIn:
    termsSelectedByUser_ = false;
    break;
  case QEvent::MouseMove:
    if (static_cast<const QMouseEvent *>(event)->buttons() & Qt::LeftButton)
      termsSelectedByUser_ = true; // a drag over the text
    break;
  case QEvent::MouseButtonDblClick:
    termsSelectedByUser_ = true;
    break;
  default:
    break;
  }
}

bool PlotWindow::eventFilter(QObject *watched, QEvent *event) {
  WatchTermsSelection(watched, event);
  if ((watched == terms_ || (termsEdit_ != nullptr && watched == termsEdit_)) &&
      event->type() == QEvent::ShortcutOverride &&
      static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
    if (termsEdit_ == nullptr || !termsEdit_->hasSelectedText() ||
        !termsSelectedByUser_) {
      event->ignore(); // the window's Ctrl+C copies the plot
      return true;
    }
  }
  if (watched == windowHandle() && event->type() == QEvent::Expose) {
    windowHandle()->removeEventFilter(this);
    if (geometry() != planned_)
      setGeometry(planned_);
  } else if (event->type() == QEvent::Resize && watched != windowHandle()) {
    arrange_.start();
  }
  return QWidget::eventFilter(watched, event);
}

void PlotWindow::closeEvent(QCloseEvent *event) {
  // Nobody looks at a closed window: stop computing for it.
  if (recalculation_.Running() || pending_) {
    recalculation_.Cancel();
    ++generation_;
    pending_.reset();
    restart_.stop();
    progress_.stop();
    ShowNote(QString());
    const QSignalBlocker quiet(terms_), quietSlider(termsSlider_);
    terms_->setValue(shownTerms_);
    termsSlider_->setValue(PositionOf(shownTerms_));
  }
  remembered::KeepPlace(remembered::kPlotPlace, *this);
  QWidget::closeEvent(event);
}
