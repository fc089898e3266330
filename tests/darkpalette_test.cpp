// The window and its plot under Fusion's dark palette, as a dark desktop
// gives it: the muted stale row, the line under «Выход», the grid's
// selection, the plot's curves, labels and error note read at 4,5 : 1 at
// least, measured from the colours they are drawn with, which the pixels
// drawn show; the picture of the formulas stays as it is. And the measure
// itself.

#include "tests/support/dialogwatch.h"
#include "tests/support/guimain.h"
#include "tests/support/probes.h"
#include "tests/support/walkwait.h"
#include "ui/Unit1.h"
#include "ui/forms/contrast.h"
#include "ui/plot/plotwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QHash>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QValueAxis>

#include <memory>

const char *const kSuiteLocale = "ru_RU.UTF-8";

namespace {

TEST(Contrast, MeasuresAsWcagAndMovesAColourOnlyAsFarAsItNeeds) {
  EXPECT_DOUBLE_EQ(ContrastRatio(Qt::black, Qt::white), 21);
  EXPECT_DOUBLE_EQ(ContrastRatio(QColor(90, 90, 90), QColor(90, 90, 90)), 1);
  EXPECT_NEAR(ContrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
  struct Case {
    const char *what;
    QColor color, background;
  };
  const Case cases[] = {
      {"Fusion's disabled text on its dark base",
       {130, 130, 130},
       {36, 36, 36}},
      {"Fusion's disabled text on white", {190, 190, 190}, Qt::white},
      {"Fusion's dark selected text", {240, 240, 240}, {48, 140, 198}},
      {"a dark red on a dark window", {176, 0, 0}, {50, 50, 50}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LT(ContrastRatio(c.color, c.background), 4.5);
    const QColor readable = Readable(c.color, c.background);
    EXPECT_GE(ContrastRatio(readable, c.background), 4.5);
    // No further than it needs: a channel step less would not read.
    EXPECT_LT(ContrastRatio(readable, c.background), 4.7);
  }
  // A colour that reads stays; where no colour reads, the better end.
  EXPECT_EQ(Readable(Qt::black, Qt::white), QColor(Qt::black));
  EXPECT_EQ(Readable(QColor(120, 120, 120), QColor(119, 119, 119), 7),
            QColor(Qt::black));
}

// What `picture` shows: its background, the colour most of its pixels
// have, and the contrast of the pixel that stands out most from it.
struct Drawn {
  QColor background;
  double contrast;
};

Drawn ReadOff(const QImage &picture) {
  QHash<QRgb, int> counts;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      ++counts[picture.pixel(x, y) | 0xff000000];
  QRgb background = 0;
  for (auto it = counts.begin(); it != counts.end(); ++it)
    if (it.value() > counts.value(background))
      background = it.key();
  double most = 1;
  for (auto it = counts.begin(); it != counts.end(); ++it)
    most = std::max(most, ContrastRatio(QColor(it.key()), QColor(background)));
  return {QColor(background), most};
}

// `ink` reads on `paper`, and `picture` is drawn in them: its background
// is the paper, and its text comes near the ink (antialiased glyphs of a
// small face fall a little short of it, never beyond).
void ExpectReads(const QColor &ink, const QColor &paper,
                 const QImage &picture) {
  const double contrast = ContrastRatio(ink, paper);
  EXPECT_GE(contrast, 4.5) << ink.name().toStdString() << " on "
                           << paper.name().toStdString();
  const Drawn drawn = ReadOff(picture);
  EXPECT_EQ(drawn.background.name(), paper.name());
  EXPECT_GE(drawn.contrast, 0.8 * contrast);
  EXPECT_LE(drawn.contrast, contrast + 0.01);
}

class DarkPalette : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(DarkFusionPalette());
  }

  void SetUp() override {
    form = std::make_unique<TForm1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }

  void Compute(const char *a, const char *b) {
    form->Edit3->setText(a);
    form->Edit1->setText(b);
    form->Button1->click();
    ASSERT_TRUE(WaitForWalk(*form));
  }

  // A data cell as the grid shows it now.
  QImage Cell(int col, int row) {
    TStringGrid *grid = form->StringGrid1;
    QTest::qWait(10);
    return grid->viewport()
        ->grab(grid->CellRect(col, row).adjusted(1, 1, -1, -1))
        .toImage();
  }

  DialogWatch watch;
  std::unique_ptr<TForm1> form;
};

TEST_F(DarkPalette, TheTablesSelectionMutedRowAndStateLineRead) {
  ASSERT_LT(form->palette().color(QPalette::Window).lightness(), 100)
      << "a dark palette";
  TStringGrid *grid = form->StringGrid1;
  const QColor base = grid->viewport()->palette().color(QPalette::Base);
  const QPalette cells = grid->CellPalette();
  Compute("0,1", "1,0");
  ExpectReads(cells.color(QPalette::Text), base, Cell(1, 1));

  grid->Select({0, 1}, {3, 2});
  const QPalette::ColorGroup group =
      form->isActiveWindow() ? QPalette::Active : QPalette::Inactive;
  ExpectReads(cells.color(group, QPalette::HighlightedText),
              cells.color(group, QPalette::Highlight), Cell(1, 1));
  grid->clearSelection();

  // The state line, on the window's own background.
  QLabel *state = form->WalkState();
  ExpectReads(state->palette().color(state->foregroundRole()),
              form->palette().color(form->backgroundRole()),
              state->grab().toImage());

  // A walk without rows keeps row 1 of the walk before, muted: less than
  // the text, but readable.
  Compute("1", "0");
  ASSERT_TRUE(form->Table().HoldsStaleRow());
  const QColor muted = cells.color(QPalette::Disabled, QPalette::Text);
  ExpectReads(muted, base, Cell(1, 1));
  EXPECT_LT(ContrastRatio(muted, base),
            ContrastRatio(cells.color(QPalette::Text), base) - 2)
      << "still muted";
}

TEST_F(DarkPalette, ThePlotsCurvesLabelsAndNoteRead) {
  Compute("1,5", "2");
  form->ShowPlot();
  PlotWindow *plot = PlotOf(*form);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(plot));
  for (QChart *chart : {plot->ValuesChart(), plot->DifferenceChart()}) {
    // The charts keep their white, a gradient from white to white.
    const QBrush background = chart->backgroundBrush();
    ASSERT_NE(background.gradient(), nullptr);
    for (const auto &[at, stop] : background.gradient()->stops())
      ASSERT_EQ(stop, QColor(Qt::white));
    const QColor paper(Qt::white);
    for (QAbstractSeries *series : chart->series()) {
      SCOPED_TRACE(series->name().toStdString());
      const auto *line = qobject_cast<QXYSeries *>(series);
      ASSERT_NE(line, nullptr);
      const QColor ink = qobject_cast<const QScatterSeries *>(series)
                             ? line->color()
                             : line->pen().color();
      EXPECT_GE(ContrastRatio(ink, paper), 4.5);
    }
    for (QAbstractAxis *axis : chart->axes()) {
      EXPECT_GE(ContrastRatio(axis->labelsColor(), paper), 4.5);
      EXPECT_GE(ContrastRatio(axis->titleBrush().color(), paper), 4.5);
    }
    for (const PlotWindow::LegendEntry &entry : plot->Legend(chart))
      EXPECT_GE(ContrastRatio(entry.pen.color(), paper), 4.5);
    EXPECT_GE(ContrastRatio(chart->legend()->labelColor(), paper), 4.5);
  }

  // An error in the note, red on the dark window.
  QSignalSpy redrawn(plot, &PlotWindow::Redrawn);
  plot->TermsField()->setValue(2000000);
  ASSERT_TRUE(redrawn.wait(20000));
  ASSERT_TRUE(plot->Note()->text().contains("Переполнение"));
  QLabel *note = plot->Note();
  ExpectReads(note->palette().color(note->foregroundRole()),
              plot->palette().color(plot->backgroundRole()),
              note->grab().toImage());
}

TEST_F(DarkPalette, ThePictureOfTheFormulasStaysAsItIs) {
  const QImage dark = form->Image1->grab().toImage();
  QApplication::setPalette(QApplication::style()->standardPalette());
  const QImage light = form->Image1->grab().toImage();
  QApplication::setPalette(DarkFusionPalette());
  EXPECT_EQ(dark, light);
  EXPECT_EQ(dark.pixelColor(dark.width() / 2, dark.height() - 2),
            QColor(Qt::white))
      << "black on white, not turned";
}

} // namespace
