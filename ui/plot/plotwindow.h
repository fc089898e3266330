#pragma once

// The plot of the rows in the table: Y(x) solid and S(x) dashed against x
// above, and |Y - S| on a logarithmic axis beneath, over the same x ticks
// and with the two plot areas aligned; zero differences, which a
// logarithmic axis cannot show, sit on its lowest line as markers of their
// own, a marker apart at least, so that many zeros do not merge into a
// band. This file builds and arranges the widgets; the numbers behind them
// live beside it: the rows turned into curves, millions of them thinned to
// the screen's pixel columns (ui/plot/decimation.*), the axes' ranges
// (ui/plot/valueranges.*) and their ticks (ui/plot/axisticks.*).
//
// The n field, and the slider beside it (its scale in ui/plot/termsscale.*),
// redraw S and |Y - S| at the plotted x for another number of terms,
// computed off the GUI thread (ui/plot/recalculation.*) while the last
// picture stays; the table is not touched. A new n while a computation has
// run only briefly waits for it and then goes in, the latest of those that
// came meanwhile; so a drag computes one n after another, never a queue of
// stale ones, and holds one computation's memory at a time. Esc closes the
// window.

#include "tabulation/series.h"
#include "ui/plot/decimation.h"
#include "ui/plot/recalculation.h"
#include "ui/plotlibrary.h"

#include <QElapsedTimer>
#include <QPen>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QBoxLayout;
class QGraphicsView;
class QXYSeries;
class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QLocale;
class QScatterSeries;
class QSlider;
class QLineEdit;
class QSpinBox;
class SeriesTable;

class PlotWindow : public PlotView {
  Q_OBJECT

public:
  explicit PlotWindow(QWidget *parent = nullptr);
  ~PlotWindow() override;

  // The two the main window calls, through PlotView (ui/plotlibrary.h).

  // Shows the rows `table` holds now, which a walk of `terms` terms made;
  // the n field starts at `terms`. A table without rows shows `whyEmpty`.
  void Plot(const SeriesTable &table, std::int32_t terms,
            const QString &whyEmpty) override;

  // Sizes the window to fit the available area of `main`'s screen and puts
  // it beside `main` where there is room, else beside `keepInSight` (in
  // main's coordinates) and main's title bar over the rest of main, else
  // where it covers least of them (ui/plot/plotplacement.h).
  void PlaceBeside(const QWidget &main, const QRect &keepInSight) override;

  // Lays the window out off the screen, its charts taking `size` (at least
  // the window's smallest), and writes them into `fileName` at a pixel
  // ratio of 1. Throws EPlotFileError (ui/plot/plotexport.h) or
  // EOutOfMemory.
  void WriteFile(const std::string &path, QSize size) override;

  // «Сохранить график…» (Ctrl+S, and the charts' context menu): the charts
  // as the window shows them, into a file the user names
  // (ui/plot/plotfiledialog.h): a PNG at their size times the window's
  // device pixel ratio, an SVG or a PDF. Errors show in a message box.
  void SavePlot();
  // «Копировать график» (Ctrl+C, and the context menu): the same pixels on
  // the clipboard as an image. In the n field Ctrl+C copies its selected
  // text, if any.
  void CopyPlot();
  // Where SavePlot() gets the file; by default the dialog. An empty name
  // saves nothing.
  void SetFileQuestion(std::function<QString()> ask) {
    askFile_ = std::move(ask);
  }
  // The two charts, top to bottom, as they are drawn into a picture.
  std::vector<QGraphicsView *> Charts() const;

  QSpinBox *TermsField() const { return terms_; }
  QSlider *TermsSlider() const { return termsSlider_; }
  // The computations of S started since the window was made.
  int Recalculations() const { return recalculations_; }
  // The line above the plots: what is being computed, or what went wrong.
  QLabel *Note() const { return note_; }
  bool Computing() const { return recalculation_.Running(); }
  // The n whose S the picture shows.
  std::int32_t ShownTerms() const { return shownTerms_; }

  // The series hold chart coordinates: x and Y, S times XScale() and
  // YScale(), powers of ten that are 1 unless the data's span is too small
  // for the chart; |Y - S| > 0 as log10 |Y - S|, and the zeros at the
  // lowest tick of that axis.
  double XScale() const { return xScale_; }
  double YScale() const { return yScale_; }
  QLineSeries *FunctionSeries() const { return function_; }
  QLineSeries *SeriesSeries() const { return series_; }
  QLineSeries *DifferenceSeries() const { return difference_; }
  QScatterSeries *ZeroDifferenceSeries() const { return zeros_; }
  QChart *ValuesChart() const { return values_; }
  QChart *DifferenceChart() const { return differences_; }

  // What a chart's legend shows, entry by entry: the series' name, the pen
  // its sample is drawn with (a line's own pen, a marker's outline), the
  // sample's length, and whether the entry is on show.
  struct LegendEntry {
    QString name;
    QPen pen;
    qreal sampleLength;
    bool shown;
  };
  QList<LegendEntry> Legend(const QChart *chart) const;

signals:
  // The picture has changed, or the note tells why it could not.
  void Redrawn();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void WatchTermsSelection(const QObject *watched, const QEvent *event);
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  class PenLegend;

  // The constructor's steps, in the order the widgets are made.
  void BuildValuesChart(const QLocale &locale);
  void BuildDifferencesChart(const QLocale &locale);
  QBoxLayout *BuildTermsRow(); // n, its label and slider, and the note
  void BuildLayout(QBoxLayout *termsRow);
  void ConnectSignals(); // the n field and the timers
  void CloseOnEsc();
  void AddPictureActions(); // save and copy
  // The boundary of the window's own actions: an error shows in a message
  // box over it.
  void Handle(const std::function<void()> &action) noexcept;

  void TermsChanged(int n);
  void StartRecalculation(std::int32_t n);
  void StartPending();
  void Recalculated(std::int32_t n, const Recalculation::Result &result);
  void ShowCurves(const PlotPoints &s, const PlotPoints &diff,
                  const std::vector<double> &zeroX);
  void ShowNote(const QString &text, bool error = false);
  void ShowProgress();
  // Ticks for the present size and data, and the two plot areas aligned.
  void Arrange();
  void ArrangeDifferences();
  void AlignPlotAreas();
  void ShowZeros();

  QChart *values_;
  QChart *differences_;
  QChartView *valuesView_;
  QChartView *differencesView_;
  QLineSeries *function_;
  QLineSeries *series_;
  QLineSeries *difference_;
  QScatterSeries *zeros_;
  std::unique_ptr<PenLegend> valuesLegend_;
  std::unique_ptr<PenLegend> differencesLegend_;
  QSpinBox *terms_;
  QLineEdit *termsEdit_ = nullptr; // the text field inside it
  // Whether the text selected in n is the user's (a drag, Shift with a
  // key, Ctrl+A), not the field's own after a step or a typed value: only
  // then does Ctrl+C there copy the text.
  bool termsSelectedByUser_ = false;
  QSlider *termsSlider_;
  QLabel *note_;

  std::string separator_;             // for the walk's messages
  PlotCurves table_;                  // the table's rows, thinned
  std::vector<float> plottedX_;       // every x the picture shows
  PlotPoints shownS_;                 // S on show
  double tinyDiff_ = 1, bigDiff_ = 1; // the |Y - S| above zero on show
  std::vector<double> zeroX_;         // where |Y - S| = 0
  double zeroFloor_ = 0;              // the lowest tick, where they show
  double xLow_ = 0, xHigh_ = 1;       // the data's x, padded when a single one
  double yLow_ = 0, yHigh_ = 1;       // Y and S on show, with a little room
  double xScale_ = 1, yScale_ = 1;
  int rightMargin_ = 0;
  qreal valuesTop_ = 0, differencesTop_ = 0; // the legends' rows and above
  std::int32_t tableTerms_ = 0; // the n of the walk behind the table
  std::int32_t shownTerms_ = 0; // the n of the S on show
  bool empty_ = true;
  QRect planned_; // where PlaceBeside put the window

  Recalculation recalculation_;
  unsigned generation_ = 0; // of the newest computation
  int recalculations_ = 0;
  std::optional<std::int32_t> pending_; // the n to compute next
  QElapsedTimer running_;               // since the computation began
  QTimer restart_; // puts the pending n in when the running one lasts
  QTimer progress_;
  QTimer arrange_;

  std::function<QString()> askFile_;
  QString plotFolder_; // of the last plot saved, while the program runs
};

// The library's entry, which ui/plotlibrary.cpp looks up by name.
extern "C" PlotView *NewPlotWindow(QWidget *parent);
