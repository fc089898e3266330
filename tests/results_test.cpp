// Working with the results: copying cells, their full values, the plot.

#include "tests/support/dialogwatch.h"
#include "tests/support/guimain.h"
#include "tests/support/probes.h"
#include "tests/support/walkwait.h"
#include "ui/Unit1.h"
#include "ui/decimation.h"
#include "ui/plotwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QClipboard>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QTemporaryDir>
#include <QTest>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <memory>

const char *const kSuiteLocale = "ru_RU.UTF-8";

namespace {

class Results : public ::testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm1>();
    form->show();
    form->Button1->click();
    WaitForWalk(*form);
    grid = form->StringGrid1;
  }

  void Select(int firstRow, int firstCol, int lastRow, int lastCol) {
    grid->Select(QPoint(firstCol, firstRow), QPoint(lastCol, lastRow));
  }

  QString TipAt(int col, int row) { return ::TipAt(*grid, col, row); }

  QString CopiedWith(const std::function<void()> &copy) {
    QGuiApplication::clipboard()->clear();
    copy();
    return QGuiApplication::clipboard()->text();
  }

  DialogWatch watch;
  std::unique_ptr<TForm1> form;
  TStringGrid *grid = nullptr;
};

TEST_F(Results, CtrlCCopiesTheSelectedCellsAsTabSeparatedLines) {
  Select(2, 1, 3, 2);
  const QString copied = CopiedWith(
      [&] { QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier); });
  EXPECT_EQ(copied, "0,019869\t0,019869\n0,044348\t0,044348\n");
}

TEST_F(Results, SelectingEverythingCopiesTheHeaderLineToo) {
  const QString copied = CopiedWith([&] {
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    grid->CopySelection();
  });
  const QStringList lines = copied.split('\n');
  ASSERT_EQ(lines.size(), 12); // header, ten rows, and the end of the last
  EXPECT_EQ(lines[0], "      x\t     Y(x)\t     S(x)\t | Y(x)-S(x) |");
  EXPECT_EQ(lines[1], "0,1\t0,004992\t0,004992\t0,000000");
  EXPECT_EQ(lines[10], "1,0\t0,438825\t0,437643\t0,001182");
}

TEST_F(Results, ScatteredSelectionKeepsCellsInTheirColumns) {
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                    grid->CellRect(0, 1).center());
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    grid->CellRect(3, 2).center());
  EXPECT_EQ(grid->SelectedText(), "0,1\t\t\t\n\t\t\t0,000000\n");
}

TEST_F(Results, HoverShowsTheFullValue) {
  const auto tip = [&](int row, int col) { return TipAt(col, row); };
  EXPECT_EQ(grid->Cells(3, 1), "0,000000");
  EXPECT_EQ(tip(1, 3), "4,656612873077393e-10");
  EXPECT_EQ(tip(1, 0), "0,1");
  EXPECT_EQ(tip(10, 0), "1,0000001");
  EXPECT_EQ(tip(1, 1), "0,0049917");
}

TEST_F(Results, F2PlotsTheRowsOfTheTable) {
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QTest::keyClick(form->Edit2, Qt::Key_F2);
  PlotWindow *plot = form->Plot();
  ASSERT_NE(plot, nullptr);
  EXPECT_TRUE(plot->isVisible());
  EXPECT_EQ(plot->SeriesSeries()->name(), "S(x), n = 10");
  ASSERT_EQ(plot->FunctionSeries()->count(), 10);
  ASSERT_EQ(plot->SeriesSeries()->count(), 10);
  EXPECT_FLOAT_EQ(plot->FunctionSeries()->at(9).y(), form->Table().Row(9).y);
  // The seven differences above zero on the logarithmic axis, the three
  // zeros (x = 0.2, 0.4, 0.5) as markers of their own on its lowest tick.
  ASSERT_EQ(plot->DifferenceSeries()->count(), 7);
  EXPECT_EQ(plot->DifferenceSeries()->at(6).y(),
            std::log10(form->Table().Row(9).diff));
  const QList<QPointF> zeros = plot->ZeroDifferenceSeries()->points();
  ASSERT_EQ(zeros.size(), 3);
  auto *logAxis = static_cast<QCategoryAxis *>(
      plot->DifferenceChart()->axes(Qt::Vertical).front());
  const QString floor = logAxis->categoriesLabels().front();
  for (const QPointF &p : zeros) {
    EXPECT_EQ(p.y(), logAxis->endValue(floor));
    EXPECT_LT(p.y(), plot->DifferenceSeries()->at(0).y());
  }
  EXPECT_EQ(zeros[0].x(), double(form->Table().Row(1).x));
  for (QLegendMarker *marker :
       plot->DifferenceChart()->legend()->markers(plot->ZeroDifferenceSeries()))
    EXPECT_TRUE(marker->isVisible()) << "the legend names the zeros";

  // A new click, and the plot opened again shows the new rows.
  form->Edit1->setText("0,5");
  form->Button1->click();
  WaitForWalk(*form);
  form->ShowPlot();
  EXPECT_EQ(plot->FunctionSeries()->count(), 5);
}

// After a walk that gives no row, row 1 of the walk before stays on show as
// it was, but muted and said to be old, and nothing takes it as data.
TEST_F(Results, ARowKeptFromTheWalkBeforeIsNotData) {
  struct Case {
    const char *name;
    const char *a, *b, *h;
    bool error;
  };
  const Case cases[] = {
      {"a walk without rows", "1", "0", "0,1", false},
      {"a walk failing at its first row", "3e38", "3,1e38", "1e37", true},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString saved = folder.filePath("t.tsv");
  form->SetFileNameQuestion([&] { return saved; });
  const QString header = "      x\t     Y(x)\t     S(x)\t | Y(x)-S(x) |\n";
  const QString rowOne = GridRow(*grid, 1).join(' ');
  const QRect cell = grid->CellRect(1, 1);
  const QImage fresh = grid->viewport()->grab(cell).toImage();
  ASSERT_TRUE(form->HoldsLastWalk());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    form->Edit3->setText(c.a);
    form->Edit1->setText(c.b);
    form->Edit2->setText(c.h);
    const auto boxes = watch.Expecting([&] {
      form->Button1->click();
      WaitForWalk(*form);
    });
    EXPECT_EQ(boxes.size(), c.error ? 1u : 0u);
    ASSERT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(GridRow(*grid, 1).join(' '), rowOne) << "its texts stay";
    EXPECT_FALSE(form->HoldsLastWalk());
    EXPECT_TRUE(TipAt(1, 1).startsWith("Строка предыдущего вычисления"))
        << TipAt(1, 1).toStdString();
    EXPECT_TRUE(TipAt(1, 1).endsWith("\n0,0049917"));
    EXPECT_NE(grid->viewport()->grab(cell).toImage(), fresh) << "muted";

    // Row 1 is every data row there is: a copy of it has the header alone.
    Select(1, 1, 1, 2);
    EXPECT_EQ(grid->SelectedText(), "     Y(x)\t     S(x)\n");
    grid->selectAll();
    EXPECT_EQ(grid->SelectedText(), header);
    grid->clearSelection();
    form->SaveTable();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "x\tY(x)\tS(x)\t| Y(x)-S(x) |\n");

    form->ShowPlot();
    EXPECT_EQ(form->Plot()->FunctionSeries()->count(), 0);
    form->Plot()->close();
  }
  // The next walk's rows are data again, as they look.
  form->Edit3->setText("0,1");
  form->Edit1->setText("1,0");
  form->Edit2->setText("0,1");
  form->Button1->click();
  WaitForWalk(*form);
  EXPECT_TRUE(form->HoldsLastWalk());
  EXPECT_EQ(TipAt(1, 1), "0,0049917");
  EXPECT_EQ(grid->viewport()->grab(cell).toImage(), fresh);
}

TEST_F(Results, PlotLabelsUseTheRegionalSeparator) {
  form->ShowPlot();
  PlotWindow *plot = form->Plot();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(plot));
  const QRegularExpression comma(R"(^-?\d+,\d+$)"), stop(R"(\d\.\d)");
  for (QChart *chart : {plot->ValuesChart(), plot->DifferenceChart()}) {
    const QStringList texts = ChartTexts(chart);
    SCOPED_TRACE(texts.join(" | ").toStdString());
    EXPECT_TRUE(texts.filter(stop).isEmpty()) << "a full stop in a number";
    if (chart == plot->ValuesChart()) {
      EXPECT_FALSE(texts.filter(comma).isEmpty()) << "x labels such as 0,2";
    }
  }
}

TEST_F(Results, ManyRowsArePlottedWithTheirExtents) {
  form->Edit3->setText("-3");
  form->Edit1->setText("3");
  form->Edit2->setText("0,0001");
  form->Edit4->setText("15");
  form->Button1->click();
  WaitForWalk(*form);
  const int rows = grid->RowCount() - 1;
  ASSERT_GT(rows, 50000);
  form->ShowPlot();
  const QLineSeries *ys = form->Plot()->FunctionSeries();
  const QLineSeries *ss = form->Plot()->SeriesSeries();
  EXPECT_LT(ys->count(), rows / 4);
  const auto extent = [](const QLineSeries *series) {
    const auto points = series->points();
    const auto [low, high] = std::minmax_element(
        points.begin(), points.end(),
        [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); });
    return std::pair(low->y(), high->y());
  };
  float yLow = INFINITY, yHigh = -INFINITY, sLow = INFINITY, sHigh = -INFINITY;
  for (int r = 1; r <= rows; ++r) {
    yLow = std::min(yLow, form->Table().Row(r - 1).y);
    yHigh = std::max(yHigh, form->Table().Row(r - 1).y);
    sLow = std::min(sLow, form->Table().Row(r - 1).s);
    sHigh = std::max(sHigh, form->Table().Row(r - 1).s);
  }
  EXPECT_EQ(extent(ys), std::pair(double(yLow), double(yHigh)));
  EXPECT_EQ(extent(ss), std::pair(double(sLow), double(sHigh)));
  EXPECT_EQ(ys->at(0).x(), double(form->Table().Row(0).x));
  EXPECT_EQ(ys->at(ys->count() - 1).x(), double(form->Table().Row(rows - 1).x));
}

TEST(Decimation, KeepsEveryColumnsLowestAndHighestPoint) {
  constexpr int kPoints = 100000, kColumns = 100;
  MinMaxDecimator decimator(0.0, 1.0, kColumns);
  std::vector<std::pair<double, double>> all;
  for (int i = 0; i < kPoints; ++i) {
    const double x = i / double(kPoints - 1);
    const double y = std::sin(40 * x) + 0.3 * std::sin(3000 * x);
    all.emplace_back(x, y);
    decimator.Add(x, y);
  }
  const auto kept = decimator.Take();
  EXPECT_LE(kept.size(), 2u * kColumns);
  EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
  for (int c = 0; c < kColumns; ++c) {
    double low = INFINITY, high = -INFINITY, keptLow = INFINITY,
           keptHigh = -INFINITY;
    const auto column = [&](double x) {
      return std::min(int(x * kColumns), kColumns - 1);
    };
    for (const auto &[x, y] : all)
      if (column(x) == c) {
        low = std::min(low, y);
        high = std::max(high, y);
      }
    for (const auto &[x, y] : kept)
      if (column(x) == c) {
        keptLow = std::min(keptLow, y);
        keptHigh = std::max(keptHigh, y);
      }
    EXPECT_EQ(low, keptLow) << c;
    EXPECT_EQ(high, keptHigh) << c;
  }
  MinMaxDecimator few(0.0, 1.0, kColumns);
  few.Add(0.0, 1.0);
  few.Add(0.5, 2.0);
  EXPECT_EQ(few.Take().size(), 2u) << "short runs are kept whole";
}

} // namespace
