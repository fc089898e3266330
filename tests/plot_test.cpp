// The plot window under a comma locale: F2 and the rows it shows, many rows
// with their extents, where it opens, its ticks and labels at every
// magnitude and in the regional separator, its own n, Esc; and the parts
// behind it: the axis labels and ticks, the ranges, the placement, the
// thinning (each column's extremes, on several threads, alike for the rows
// of another n), the rows with another n.

#include "tabulation/series.h"
#include "tests/support/dialogwatch.h"
#include "tests/support/guimain.h"
#include "tests/support/probes.h"
#include "tests/support/walkwait.h"
#include "ui/Unit1.h"
#include "ui/plot/axisticks.h"
#include "ui/plot/decimation.h"
#include "ui/plot/plotplacement.h"
#include "ui/plot/plotwindow.h"
#include "ui/plot/recalculation.h"
#include "ui/plot/termsscale.h"
#include "ui/plot/valueranges.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QFontMetricsF>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <set>

const char *const kSuiteLocale = "ru_RU.UTF-8";

namespace {

const QLocale kComma = PlotLocale(QLocale(QLocale::Russian));

TEST(AxisTicks, LabelsReadAtEveryMagnitude) {
  struct Case {
    const char *what;
    double low, high;
    int most;
    QStringList some; // labels that must be among them
  };
  const Case cases[] = {
      {"the default x", 0.1, 1.0, 10, {"0,2", "0,5", "1,0"}},
      {"around zero", -0.3, 0.3, 7, {"-0,2", "0", "0,2"}},
      {"integers", 0, 500, 6, {"0", "100", "500"}},
      {"huge", 0, 1.6e20, 5, {"0", "5E+19", "1E+20", "1,5E+20"}},
      {"tiny", 1e-12, 2e-12, 6, {"1E-12", "1,2E-12", "2E-12"}},
      {"far from zero", 1e7, 1e7 + 10, 6, {"10000002", "10000010"}},
      {"the float range", -3e38, 3e38, 7, {"-3E+38", "0", "3E+38"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const AxisTicks ticks = LinearTicks(c.low, c.high, c.most, kComma);
    SCOPED_TRACE(ticks.labels.join(" | ").toStdString());
    ASSERT_FALSE(ticks.values.empty());
    EXPECT_LE(static_cast<int>(ticks.values.size()), c.most);
    EXPECT_GE(ticks.values.front(), c.low);
    EXPECT_LE(ticks.values.back(), c.high);
    for (const QString &label : c.some)
      EXPECT_TRUE(ticks.labels.contains(label)) << label.toStdString();
    EXPECT_EQ(QStringList(ticks.labels).removeDuplicates(), 0);
    for (const QString &label : ticks.labels) {
      EXPECT_FALSE(label.contains('.')) << label.toStdString();
      EXPECT_FALSE(label.contains(' ')) << "no group separator";
      EXPECT_NE(label, "-0");
    }
  }
  // The separator follows the locale.
  EXPECT_TRUE(
      LinearTicks(0, 1, 6, PlotLocale(QLocale::c())).labels.contains("0.2"));
}

TEST(AxisTicks, EnclosingTicksStandAtOrBeyondTheEnds) {
  struct Case {
    const char *what;
    double low, high;
    QStringList labels;
  };
  const Case cases[] = {
      {"off the ticks", 0.13, 0.97, {"0", "0,2", "0,4", "0,6", "0,8", "1,0"}},
      {"a walk's last x past b, not on to 1,2",
       0.1,
       1.0000001,
       {"0", "0,2", "0,4", "0,6", "0,8", "1,0"}},
      {"on the ticks", -2, 2, {"-2", "-1", "0", "1", "2"}},
      {"a walk's last x a step of 0,01 past b = 2",
       -2,
       2.0099,
       {"-2", "-1", "0", "1", "2"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const AxisTicks inside = LinearTicks(c.low, c.high, 5, kComma);
    const AxisTicks ticks = EnclosingTicks(inside, c.low, c.high, kComma);
    EXPECT_EQ(ticks.labels, c.labels);
    EXPECT_EQ(ticks.step, inside.step);
    EXPECT_LE(ticks.values.front(), c.low);
    EXPECT_GE(ticks.values.back(), c.high - 0.05 * ticks.step);
  }
}

TEST(AxisTicks, DecadesPerTickKeepsToTheCount) {
  EXPECT_EQ(DecadesPerTick(1e-10, 1e-3, 8), 1);
  EXPECT_EQ(DecadesPerTick(1e-10, 1e-3, 4), 2); // 1E-10, 1E-8, 1E-6, 1E-4
  EXPECT_EQ(DecadesPerTick(1e-45, 1e38, 6), 13);
}

TEST(AxisTicks, DecadeTicksEncloseTheDifferences) {
  const QFont font = QApplication::font();
  const double line = QFontMetricsF(font).height();
  struct Case {
    const char *what;
    double tiny, big, lines; // the axis's length in lines of labels
    QStringList some;
  };
  const Case cases[] = {
      {"every difference zero", 1e-10, 1e-10, 20, {"1E-10", "1E-9"}},
      {"the default table", 4.6e-10, 1.2e-3, 40, {"1E-10", "1E-2"}},
      {"across one", 3e-3, 2e4, 40, {"1E-3", "1E+0", "1E+1", "1E+5"}},
      {"singles' whole range, little room", 1e-45, 1e38, 12, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const AxisTicks ticks =
        FittingDecadeTicks(c.tiny, c.big, c.lines * line, font, kComma);
    SCOPED_TRACE(ticks.labels.join(" | ").toStdString());
    ASSERT_GE(ticks.values.size(), 2u);
    EXPECT_LE(ticks.values.front(), std::log10(c.tiny));
    EXPECT_GE(ticks.values.back(), std::log10(c.big));
    EXPECT_LE(static_cast<double>(ticks.values.size()), c.lines / 2.4 + 2);
    for (std::size_t i = 1; i < ticks.values.size(); ++i)
      EXPECT_EQ(ticks.values[i] - ticks.values[i - 1], ticks.step);
    for (const QString &label : c.some)
      EXPECT_TRUE(ticks.labels.contains(label)) << label.toStdString();
  }
}

// A label of the logarithmic axis: a power of ten in the exponent form.
const QRegularExpression kPowerOfTen(R"(^1E[+-]\d{1,2}$)");

TEST(AxisTicks, EveryDecadeLabelIsAPowerOfTen) {
  // One form from the smallest single to the largest: never "0,0001"
  // beside "1E-6".
  QStringList all;
  for (int e = -46; e <= 39; ++e)
    all << DecadeLabel(e, kComma);
  for (const QString &label : all)
    EXPECT_TRUE(kPowerOfTen.match(label).hasMatch()) << label.toStdString();
  EXPECT_EQ(QStringList(all).removeDuplicates(), 0);
  EXPECT_EQ(DecadeLabel(0, kComma), "1E+0");
  EXPECT_EQ(DecadeLabel(-4, kComma), "1E-4");
  EXPECT_EQ(DecadeLabel(12, kComma), "1E+12");
  EXPECT_EQ(DecadeLabel(-45, kComma), "1E-45");
  EXPECT_EQ(DecadeLabel(-6, PlotLocale(QLocale::c())), "1E-6");
}

TEST(ValueRanges, LeaveRoomAndBringTinySpansWithinTheChartsReach) {
  EXPECT_EQ(Around(0.1, 1.0), std::pair(0.1, 1.0)) << "x is exactly the data";
  EXPECT_EQ(Around(0.5, 0.5), std::pair(0.475, 0.525)) << "one x, centred";
  EXPECT_EQ(Around(0, 0), std::pair(-0.05, 0.05));
  const PlotPoints y{{0, 1}, {1, 3}}, s{{0, 2}, {1, 5}};
  EXPECT_EQ(ValueRange(y, s), std::pair(0.8, 5.2)) << "Y and S, 5% room";
  EXPECT_EQ(ValueRange({}, {}), std::pair(0.0, 1.0));
  EXPECT_EQ(PositiveRange({{0, 3e-7}, {1, 2e-9}, {2, 1e-3}}),
            std::pair(2e-9, 1e-3));
  EXPECT_EQ(PositiveRange({}), std::pair(1e-10, 1e-10)) << "all zero";
  // 7 pixels of room either side of a 100-pixel axis over [0, 86].
  EXPECT_EQ(WithRoom(0, 86, 100, 7), std::pair(-7.0, 93.0));
  EXPECT_EQ(WithRoom(0, 1, 20, 7), std::pair(0.0, 1.0)) << "too short";
  struct Case {
    double low, high, scale;
  };
  const Case scales[] = {
      {0, 1, 1}, {1e7, 1e7 + 10, 1}, {1e-12, 2e-12, 1e12}, {-3e-9, 3e-9, 1e9}};
  for (const Case &c : scales) {
    SCOPED_TRACE(c.low);
    EXPECT_EQ(ScaleFor(c.low, c.high), c.scale);
    EXPECT_GE((c.high - c.low) * ScaleFor(c.low, c.high), 1e-6);
  }
}

TEST(TermsScale, EveryNToTwentyThenStepsOfTenToTwentyPercent) {
  const int last = LastTermsPosition();
  EXPECT_EQ(TermsAt(0), 0);
  EXPECT_EQ(TermsAt(20), 20);
  EXPECT_EQ(TermsAt(last), 10000);
  EXPECT_EQ(TermsAt(-1), 0) << "clamped";
  EXPECT_EQ(TermsAt(last + 1), 10000);
  for (int p = 1; p <= last; ++p) {
    SCOPED_TRACE(p);
    EXPECT_GT(TermsAt(p), TermsAt(p - 1));
    if (p <= 20)
      EXPECT_EQ(TermsAt(p), p);
    else
      EXPECT_LE(TermsAt(p), TermsAt(p - 1) * 1.2);
    EXPECT_EQ(PositionOf(TermsAt(p)), p);
  }
  EXPECT_EQ(TermsAt(21), 22);
  EXPECT_EQ(TermsAt(PositionOf(37)), 36) << "at or below";
  EXPECT_EQ(PositionOf(2147483647), last);
  EXPECT_LT(last, 100) << "a few pixels a step on a short slider";
}

// Beside the main window where there is room; else beside its fields and
// buttons (here its left 140 x 330, title bar included), over the rest of
// it and sized to the free part of the screen; else as large as the screen
// allows.
TEST(Placement, BesideTheMainWindowOrClearOfItsFieldsAndButtons) {
  const QSize wanted(770, 630), smallest(350, 390);
  enum Where { kBeside, kClearOfTheFields, kCovering };
  struct Case {
    const char *what;
    QRect main, available;
    Where where;
  };
  const Case cases[] = {
      {"centred on 1280 x 900",
       {413, 228, 454, 445},
       {0, 0, 1280, 900},
       kBeside},
      {"at the right edge", {820, 100, 454, 445}, {0, 0, 1280, 900}, kBeside},
      {"at the top, room below", {0, 0, 454, 445}, {0, 0, 460, 1200}, kBeside},
      {"a panel on top", {413, 228, 454, 445}, {0, 32, 1280, 868}, kBeside},
      {"scale 2 on 1280 x 900",
       {93, 2, 454, 445},
       {0, 0, 640, 450},
       kClearOfTheFields},
      {"scale 2 on 1920 x 1080",
       {253, 47, 454, 445},
       {0, 0, 960, 540},
       kClearOfTheFields},
      {"1024 x 768",
       {285, 161, 454, 445},
       {0, 0, 1024, 768},
       kClearOfTheFields},
      {"no room even beside the fields",
       {20, 2, 454, 445},
       {0, 0, 500, 450},
       kCovering},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QRect keep(c.main.topLeft(), QSize(140, 330));
    const QRect placed =
        PlaceWindow(c.main, keep, wanted, smallest, c.available);
    EXPECT_TRUE(c.available.contains(placed))
        << placed.x() << "," << placed.y() << " " << placed.width() << "x"
        << placed.height();
    EXPECT_LE(placed.width(), wanted.width());
    switch (c.where) {
    case kBeside:
      EXPECT_FALSE(placed.intersects(c.main));
      EXPECT_GE(placed.width(), smallest.width());
      break;
    case kClearOfTheFields:
      EXPECT_FALSE(placed.intersects(keep));
      EXPECT_TRUE(placed.intersects(c.main));
      // All the free part of the screen, up to the wanted size.
      EXPECT_EQ(placed.left(), keep.right() + 1 + 8);
      EXPECT_EQ(placed.right(),
                std::min(c.available.right(), keep.right() + 8 + 770));
      EXPECT_EQ(placed.height(), std::min(630, c.available.height()));
      break;
    case kCovering:
      EXPECT_EQ(placed.size(), wanted.boundedTo(c.available.size()));
      break;
    }
  }
}

TEST(Thinning, KeepsEveryColumnsLowestAndHighestPoint) {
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

TEST(Thinning, ManyThreadsThinExactlyAsOne) {
  // Three million rows over 1000 columns, zeros scattered among them.
  constexpr std::int64_t kRows = 3'000'000;
  std::vector<TSeriesRow> rows(kRows);
  for (std::int64_t i = 0; i < kRows; ++i) {
    const float x = static_cast<float>(i) / 65536.0f;
    const double wave = std::sin(x) + 0.2 * std::sin(997.0 * x);
    rows[i] = {x, static_cast<float>(wave), static_cast<float>(-wave),
               i % 7 == 0 ? 0.0 : std::fabs(wave) + 1e-9};
  }
  const auto at = [&](std::int64_t i) -> const TSeriesRow & {
    return rows[static_cast<std::size_t>(i)];
  };
  const PlotCurves one = ThinRows(kRows, at, 1000, 1);
  for (const int threads : {2, 7, 15}) {
    SCOPED_TRACE(threads);
    const PlotCurves many = ThinRows(kRows, at, 1000, threads);
    EXPECT_EQ(many.y, one.y);
    EXPECT_EQ(many.s, one.s);
    EXPECT_EQ(many.diff, one.diff);
    EXPECT_EQ(many.zeroDiffX, one.zeroDiffX);
  }
  EXPECT_LE(one.y.size(), 2000u);
  EXPECT_EQ(one.zeroDiffX.size(), 1000u) << "one zero marked per column";
  const auto lowest = [](const auto &points) {
    return std::min_element(
               points.begin(), points.end(),
               [](const auto &a, const auto &b) { return a.second < b.second; })
        ->second;
  };
  EXPECT_EQ(lowest(one.s), std::min_element(rows.begin(), rows.end(),
                                            [](const auto &a, const auto &b) {
                                              return a.s < b.s;
                                            })
                               ->s);
  EXPECT_TRUE(ThinRows(0, at, 1000).y.empty());
}

TEST(Thinning, RowsOfTheirOwnNDrawAsTheTablesRowsDo) {
  // The plot's own n keeps every row; thinning a table whose rows each
  // have a column of their own keeps every row too: the same curves and
  // the same zero markers, one a row, with zeros together and apart.
  struct Case {
    const char *what;
    float a, b, h;
    std::int32_t n;
  };
  const Case walks[] = {
      {"the default, three zeros", 0.1f, 1.0f, 0.1f, 10},
      {"around zero", -3, 3, 0.25f, 7},
      {"zeros side by side", 0, 0.3f, 0.01f, 60},
  };
  for (const Case &w : walks) {
    SCOPED_TRACE(w.what);
    std::vector<TSeriesRow> rows;
    TabulateSeries(w.a, w.b, w.h, w.n,
                   [&](const TSeriesRow &row) { rows.push_back(row); });
    const auto at = [&](std::int64_t i) {
      return rows[static_cast<std::size_t>(i)];
    };
    const auto count = static_cast<std::int64_t>(rows.size());
    const PlotCurves kept = RowsToCurves(0, count, at);
    const PlotCurves thinned = ThinRows(count, at, 1 << 20);
    EXPECT_EQ(kept.y, thinned.y);
    EXPECT_EQ(kept.s, thinned.s);
    EXPECT_EQ(kept.diff, thinned.diff);
    EXPECT_EQ(kept.zeroDiffX, thinned.zeroDiffX);
    EXPECT_EQ(kept.s.size(), rows.size());
    EXPECT_EQ(kept.diff.size() + kept.zeroDiffX.size(), rows.size());
  }
}

// The bits of a row, so that rows compare exactly.
auto Bits(const TSeriesRow &row) {
  return std::tuple(std::bit_cast<std::uint32_t>(row.x),
                    std::bit_cast<std::uint32_t>(row.y),
                    std::bit_cast<std::uint32_t>(row.s),
                    std::bit_cast<std::uint64_t>(row.diff));
}

TEST(RowsWithTerms, AreTheWalksOwnRows) {
  struct Case {
    float a, b, h;
    std::int32_t n;
  };
  const Case walks[] = {
      {0.1f, 1.0f, 0.1f, 10},
      {-3, 3, 0.25f, 7},
      {0, 0.5f, 0.5f, 0},
      {3e7f, 1e8f, 2e7f, 1}, // x + 1 no longer moves x in single
  };
  const auto always = [] { return true; };
  for (const Case &w : walks)
    TabulateSeries(w.a, w.b, w.h, w.n, [&](const TSeriesRow &row) {
      SCOPED_TRACE(row.x);
      const auto one = RowWithTerms(row.x, w.n, always, ",");
      ASSERT_TRUE(one.has_value());
      EXPECT_EQ(Bits(*one), Bits(row));
    });
  EXPECT_FALSE(RowWithTerms(
      0.5f, 1 << 20, [] { return false; }, ","))
      << "abandoned at the first poll";
  EXPECT_THROW(RowWithTerms(2.0f, 2000000, always, ","), std::exception)
      << "2^(2k) beyond double";
}

QStringList XLabels(QChart *chart) {
  return static_cast<QCategoryAxis *>(chart->axes(Qt::Horizontal).front())
      ->categoriesLabels();
}

QStringList LogLabels(PlotWindow *plot) {
  return static_cast<QCategoryAxis *>(
             plot->DifferenceChart()->axes(Qt::Vertical).front())
      ->categoriesLabels();
}

class Plot : public ::testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }

  PlotWindow *Open() {
    form->ShowPlot();
    PlotWindow *plot = PlotOf(*form);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(plot));
    QTest::qWait(20); // the ticks follow the views' first sizes
    return plot;
  }

  void Compute(const char *a, const char *b, const char *h, const char *n) {
    form->Edit3->setText(a);
    form->Edit1->setText(b);
    form->Edit2->setText(h);
    form->Edit4->setText(n);
    form->Button1->click();
    WaitForWalk(*form);
  }

  // Sets the plot's n and waits for the picture (or its note).
  bool Redraw(PlotWindow *plot, int n) {
    QSignalSpy redrawn(plot, &PlotWindow::Redrawn);
    plot->TermsField()->setValue(n);
    return !redrawn.isEmpty() || redrawn.wait(20000);
  }

  DialogWatch watch;
  std::unique_ptr<TForm1> form;
};

TEST_F(Plot, OpensBesideTheMainWindowWithinTheScreen) {
  const QRect available = form->screen()->availableGeometry();
  form->move(available.topLeft()); // room on the right
  PlotWindow *plot = Open();
  EXPECT_TRUE(available.contains(plot->frameGeometry()));
  EXPECT_FALSE(plot->frameGeometry().intersects(form->frameGeometry()));
  EXPECT_GE(plot->frameGeometry().left(), form->frameGeometry().right());
  plot->close();

  // Centred, the main window leaves no room beside it on this screen: the
  // plot still fits the screen, and leaves the fields, the buttons and the
  // line under «Выход» in sight.
  form->move(available.center() - form->rect().center());
  plot = Open();
  EXPECT_TRUE(available.contains(plot->frameGeometry()));
  for (QWidget *control :
       std::initializer_list<QWidget *>{form->Edit3, form->Edit4, form->Button1,
                                        form->Button2, form->WalkState()}) {
    SCOPED_TRACE(control->metaObject()->className());
    EXPECT_FALSE(plot->frameGeometry().intersects(
        QRect(control->mapToGlobal(QPoint(0, 0)), control->size())));
  }
}

// A plot without rows says why it has none: no walk yet, or how the last
// one ended before its first row.
TEST_F(Plot, AnEmptyPlotSaysWhy) {
  PlotWindow *plot = Open();
  EXPECT_EQ(plot->Note()->text(),
            "В таблице нет строк: нажмите «Вычислить» в главном окне");
  struct Case {
    const char *what, *a, *b, *h;
    QString note;
    bool message;
  };
  const Case cases[] = {
      {"a above b", "5", "1", "0,1", "В таблице нет строк: a ≥ b + h", false},
      {"the rows of the default", "0,1", "1,0", "0,1", "", false},
      {"a at b + h", "1,1", "1", "0,1", "В таблице нет строк: a ≥ b + h",
       false},
      {"an error at the first row", "3e38", "3,1e38", "1e37",
       "В таблице нет строк: вычисление остановлено ошибкой до первой строки",
       true},
  };
  int n = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The open plot redraws when the walk ends, with the n that walk was
    // asked for, rows or none.
    ++n;
    const auto boxes = watch.Expecting(
        [&] { Compute(c.a, c.b, c.h, std::to_string(n).c_str()); });
    EXPECT_EQ(boxes.size(), c.message ? 1u : 0u);
    EXPECT_EQ(plot->Note()->text().replace(QChar(0xA0), ' '), c.note);
    EXPECT_EQ(plot->TermsField()->value(), n);
  }
}

// A table with zeros all along: their markers stand apart, at most one a
// pixel column and never touching, each at the x of a zero row; where the
// zeros are few, every one is marked.
TEST_F(Plot, ManyZerosStayMarkersApart) {
  Compute("0", "1", "0,00001", "10"); // 100 001 rows, zeros up to x = 0,6
  PlotWindow *plot = Open();
  const QList<QPointF> zeros = plot->ZeroDifferenceSeries()->points();
  auto *x = static_cast<QCategoryAxis *>(
      plot->DifferenceChart()->axes(Qt::Horizontal).front());
  const double perPixel =
      (x->max() - x->min()) / plot->DifferenceChart()->plotArea().width();
  ASSERT_GE(zeros.size(), 10);
  std::set<float> zeroRows;
  const SeriesTable &table = form->Table();
  for (int i = 0; i < table.Size(); ++i)
    if (table.Row(i).diff == 0)
      zeroRows.insert(table.Row(i).x);
  ASSERT_GT(zeroRows.size(), 1000u) << "many zeros to a pixel column";
  for (qsizetype i = 0; i < zeros.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(zeroRows.count(static_cast<float>(zeros[i].x())));
    if (i > 0) {
      EXPECT_GE((zeros[i].x() - zeros[i - 1].x()) / perPixel,
                plot->ZeroDifferenceSeries()->markerSize());
    }
  }
  plot->close();

  Compute("0", "0,3", "0,02", "10"); // zeros side by side, a few
  plot = Open();
  std::size_t few = 0;
  for (int i = 0; i < form->Table().Size(); ++i)
    few += form->Table().Row(i).diff == 0;
  EXPECT_EQ(plot->ZeroDifferenceSeries()->count(), static_cast<int>(few));
}

TEST_F(Plot, EscClosesIt) {
  form->Button1->click();
  WaitForWalk(*form);
  PlotWindow *plot = Open();
  plot->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(plot));
  plot->TermsField()->setFocus();
  QTest::keyClick(plot->TermsField(), Qt::Key_Escape);
  EXPECT_FALSE(plot->isVisible());
}

TEST_F(Plot, LabelsAreReadableForEveryTable) {
  struct Case {
    const char *what, *a, *b, *h, *n;
  };
  const Case cases[] = {
      {"empty", "5", "1", "0,1", "10"},
      {"one row", "0,5", "0,5", "0,1", "10"},
      {"the default", "0,1", "1,0", "0,1", "10"},
      {"many decades", "-2", "2", "0,01", "10"},
      {"huge", "1e18", "1e19", "1e17", "1"},
      {"tiny", "1e-12", "2e-12", "1e-14", "3"},
      {"a million rows", "0", "1", "0,000001", "10"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Compute(c.a, c.b, c.h, c.n);
    PlotWindow *plot = Open();
    for (QChart *chart : {plot->ValuesChart(), plot->DifferenceChart()}) {
      const QStringList texts = ChartTexts(chart);
      SCOPED_TRACE(texts.join(" | ").toStdString());
      EXPECT_GE(XLabels(chart).size(), 2);
      for (const QString &text : texts) {
        EXPECT_FALSE(text.contains("…") || text.contains("...")) << "elided";
        EXPECT_FALSE(QRegularExpression(R"(\d\.\d)").match(text).hasMatch())
            << "a full stop in a number";
      }
      for (const char *title : {"x", "|Y − S|"}) {
        if (chart == plot->DifferenceChart()) {
          EXPECT_TRUE(texts.contains(title)) << title;
        }
      }
    }
    // Every label of the logarithmic axis in one form.
    const QStringList powers = LogLabels(plot);
    SCOPED_TRACE(powers.join(" | ").toStdString());
    EXPECT_GE(powers.size(), 2);
    for (const QString &label : powers)
      EXPECT_TRUE(kPowerOfTen.match(label).hasMatch()) << label.toStdString();
    // The same x ticks over plot areas that line up to the pixel.
    EXPECT_EQ(XLabels(plot->ValuesChart()), XLabels(plot->DifferenceChart()));
    EXPECT_NEAR(plot->ValuesChart()->plotArea().left(),
                plot->DifferenceChart()->plotArea().left(), 0.5);
    EXPECT_NEAR(plot->ValuesChart()->plotArea().right(),
                plot->DifferenceChart()->plotArea().right(), 0.5);
    plot->close();
  }
}

TEST_F(Plot, AtItsMinimumSizeNothingIsElided) {
  // Qt Charts elides an axis's labels and title once the chart is too low
  // for them, and hides x labels that would overlap: at the smallest size
  // every label of every axis is on show, whole.
  struct Case {
    const char *what, *a, *b, *h, *n;
  };
  const Case cases[] = {
      {"the default", "0,1", "1,0", "0,1", "10"},
      {"many decades", "-2", "2", "0,01", "10"},
      {"a million rows", "0", "1", "0,000001", "10"},
      {"huge", "1e18", "1e19", "1e17", "1"},
      {"tiny", "1e-12", "2e-12", "1e-14", "3"},
      {"long labels", "10000000", "10001000", "1", "1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Compute(c.a, c.b, c.h, c.n);
    PlotWindow *plot = Open();
    plot->resize(plot->minimumSize());
    QTest::qWait(50);
    ASSERT_EQ(plot->size(), plot->minimumSize());
    for (QChart *chart : {plot->ValuesChart(), plot->DifferenceChart()}) {
      const QStringList texts = ChartTexts(chart);
      SCOPED_TRACE(texts.join(" | ").toStdString());
      for (const QString &text : texts)
        EXPECT_FALSE(text.contains("…") || text.contains("...")) << "elided";
      for (const char *title :
           {"x", chart == plot->ValuesChart() ? "Y, S" : "|Y − S|"})
        EXPECT_TRUE(texts.contains(title)) << title;
      for (const Qt::Orientation along : {Qt::Horizontal, Qt::Vertical}) {
        const QStringList labels =
            static_cast<QCategoryAxis *>(chart->axes(along).front())
                ->categoriesLabels();
        EXPECT_GE(labels.size(), 2) << along;
        for (const QString &label : labels)
          EXPECT_TRUE(texts.contains(label)) << label.toStdString();
      }
      for (const auto &entry : plot->Legend(chart))
        if (entry.shown) {
          EXPECT_TRUE(texts.contains(entry.name)) << entry.name.toStdString();
        }
    }
    plot->close();
  }
}

TEST_F(Plot, XAxisStartsOnATickWithRoomForTheEdgeMarkers) {
  struct Case {
    const char *what, *a, *b, *h;
  };
  const Case cases[] = {
      {"the default", "0,1", "1,0", "0,1"},
      {"off the ticks", "0,13", "0,97", "0,07"},
      {"one row", "0,5", "0,5", "0,1"},
      {"many decades", "-2", "2", "0,01"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Compute(c.a, c.b, c.h, "10");
    PlotWindow *plot = Open();
    const SeriesTable &table = form->Table();
    const double first = table.Row(0).x, last = table.Row(table.Size() - 1).x;
    for (QChart *chart : {plot->ValuesChart(), plot->DifferenceChart()}) {
      auto *x =
          static_cast<QCategoryAxis *>(chart->axes(Qt::Horizontal).front());
      const QStringList labels = x->categoriesLabels();
      SCOPED_TRACE(labels.join(" | ").toStdString());
      ASSERT_GE(labels.size(), 2);
      // The outer ticks at or beyond the data, labelled and on show.
      const double low = x->endValue(labels.front()),
                   high = x->endValue(labels.back()),
                   step = x->endValue(labels[1]) - low;
      // (The last x of a walk may stand a little beyond b.)
      EXPECT_LE(low, first);
      EXPECT_GE(high, last - 0.05 * step);
      const QStringList texts = ChartTexts(chart);
      EXPECT_TRUE(texts.contains(labels.front()));
      EXPECT_TRUE(texts.contains(labels.back()));
      // Beyond them, room for half a marker (the zeros' are 9 pixels
      // wide), and little more.
      const double perPixel = (x->max() - x->min()) / chart->plotArea().width();
      EXPECT_GE((std::min(low, first) - x->min()) / perPixel, 5);
      EXPECT_GE((x->max() - std::max(high, last)) / perPixel, 5);
      EXPECT_LE((std::min(low, first) - x->min()) / perPixel, 8);
      EXPECT_LE((x->max() - std::max(high, last)) / perPixel, 8);
      // The outer ticks are the nearest ones: no step of axis is wasted.
      if (first < last) {
        EXPECT_LT(first - low, 0.95 * step);
        EXPECT_LT(high - last, 0.95 * step);
      }
    }
    plot->close();
  }
}

TEST_F(Plot, TheLegendTellsSolidYFromDashedS) {
  form->Button1->click();
  WaitForWalk(*form);
  PlotWindow *plot = Open();
  const auto values = plot->Legend(plot->ValuesChart());
  ASSERT_EQ(values.size(), 2);
  EXPECT_EQ(values[0].name, "Y(x)");
  EXPECT_EQ(values[1].name, "S(x), n = 10");
  // Each sample is drawn with its line's own pen: solid Y, dashed S.
  EXPECT_EQ(values[0].pen, plot->FunctionSeries()->pen());
  EXPECT_EQ(values[1].pen, plot->SeriesSeries()->pen());
  EXPECT_EQ(values[0].pen.style(), Qt::SolidLine);
  EXPECT_EQ(values[1].pen.style(), Qt::DashLine);
  // Long enough for two dashes and their gaps.
  const QList<qreal> dashes = values[1].pen.dashPattern();
  const qreal period = (dashes.value(0) + dashes.value(1)) *
                       std::max<qreal>(values[1].pen.widthF(), 1);
  EXPECT_GE(values[1].sampleLength, 2 * period);
  const QStringList texts = ChartTexts(plot->ValuesChart());
  for (const auto &entry : values) {
    EXPECT_TRUE(entry.shown);
    EXPECT_TRUE(texts.contains(entry.name)) << entry.name.toStdString();
  }
  // The zeros' entry is on show while there are zeros.
  const auto differences = plot->Legend(plot->DifferenceChart());
  ASSERT_EQ(differences.size(), 2);
  EXPECT_EQ(differences[0].pen, plot->DifferenceSeries()->pen());
  EXPECT_TRUE(differences[1].shown);
  EXPECT_TRUE(
      ChartTexts(plot->DifferenceChart()).contains(differences[1].name));
  plot->close();
  Compute("1,5", "2", "0,25", "10"); // S far from Y: no zeros
  plot = Open();
  ASSERT_TRUE(plot->ZeroDifferenceSeries()->points().isEmpty());
  EXPECT_FALSE(plot->Legend(plot->DifferenceChart())[1].shown);
  EXPECT_FALSE(
      ChartTexts(plot->DifferenceChart()).contains(differences[1].name));
}

TEST_F(Plot, ItsOwnNRedrawsSWithoutTouchingTheTable) {
  Compute("-1,5", "1,5", "0,01", "10");
  PlotWindow *plot = Open();
  EXPECT_EQ(plot->TermsField()->value(), 10);
  const QList<QPointF> before = plot->SeriesSeries()->points();
  const int rows = form->StringGrid1->RowCount();
  const QString lastS = form->StringGrid1->Cells(2, rows - 1);
  const float tableS = form->Table().Row(rows - 2).s;

  ASSERT_TRUE(Redraw(plot, 3));
  EXPECT_EQ(plot->ShownTerms(), 3);
  EXPECT_EQ(plot->SeriesSeries()->name(), "S(x), n = 3");
  const QList<QPointF> points = plot->SeriesSeries()->points();
  ASSERT_FALSE(points.isEmpty());
  EXPECT_NE(points, before);
  for (const QPointF &p : points) {
    const auto row = RowWithTerms(
        static_cast<float>(p.x()), 3, [] { return true; }, ",");
    ASSERT_TRUE(row);
    EXPECT_EQ(p.y(), double(row->s)) << p.x();
  }
  EXPECT_EQ(form->StringGrid1->RowCount(), rows);
  EXPECT_EQ(form->StringGrid1->Cells(2, rows - 1), lastS);
  EXPECT_EQ(form->Table().Row(rows - 2).s, tableS);

  // Back to the table's n: the table's own rows again.
  ASSERT_TRUE(Redraw(plot, 10));
  EXPECT_EQ(plot->SeriesSeries()->points(), before);
}

TEST_F(Plot, TheSliderAndTheFieldAgreeAndThePictureShowsTheSlidersN) {
  Compute("-1,5", "1,5", "0,01", "10");
  PlotWindow *plot = Open();
  QSpinBox *field = plot->TermsField();
  QSlider *slider = plot->TermsSlider();
  EXPECT_EQ(TermsAt(slider->value()), 10);

  // The slider sets the field, and the picture follows.
  QSignalSpy redrawn(plot, &PlotWindow::Redrawn);
  slider->setValue(PositionOf(45));
  EXPECT_EQ(field->value(), 45);
  ASSERT_TRUE(redrawn.wait(20000));
  EXPECT_EQ(plot->ShownTerms(), 45);
  EXPECT_EQ(plot->SeriesSeries()->name(), "S(x), n = 45");
  for (const QPointF &p : plot->SeriesSeries()->points()) {
    const auto row = RowWithTerms(
        static_cast<float>(p.x()), 45, [] { return true; }, ",");
    ASSERT_TRUE(row);
    ASSERT_EQ(p.y(), double(row->s)) << p.x();
  }
  // The field moves the slider; an n between its steps stays in the
  // field, and one beyond the scale puts the slider at its end.
  ASSERT_TRUE(Redraw(plot, 37));
  EXPECT_EQ(field->value(), 37);
  EXPECT_EQ(TermsAt(slider->value()), 36);
  ASSERT_TRUE(Redraw(plot, 123456));
  EXPECT_EQ(slider->value(), slider->maximum());
  EXPECT_EQ(field->value(), 123456);
  ASSERT_TRUE(Redraw(plot, 10));
  EXPECT_EQ(TermsAt(slider->value()), 10);

  // From the keyboard: Tab goes from the field to the slider, whose arrow
  // keys step n.
  plot->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(plot));
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), slider);
  redrawn.clear();
  QTest::keyClick(slider, Qt::Key_Right);
  EXPECT_EQ(field->value(), 11);
  ASSERT_TRUE(!redrawn.isEmpty() || redrawn.wait(20000));
  EXPECT_EQ(plot->ShownTerms(), 11);
}

TEST_F(Plot, ADragComputesTheLatestNNotEveryOne) {
  Compute("-0,99", "0,99", "0,0001", "10"); // some 20000 rows
  PlotWindow *plot = Open();
  QSlider *slider = plot->TermsSlider();
  const int before = plot->Recalculations();
  // A drag across the slider's whole scale, a step at a time.
  slider->setSliderDown(true);
  for (int p = slider->value(); p <= slider->maximum(); ++p) {
    slider->setSliderPosition(p);
    QCoreApplication::processEvents();
  }
  slider->setSliderDown(false);
  const int steps = slider->maximum() - PositionOf(10);
  const int last = TermsAt(slider->maximum());
  QSignalSpy redrawn(plot, &PlotWindow::Redrawn);
  while (plot->ShownTerms() != last || plot->Computing())
    ASSERT_TRUE(redrawn.wait(20000)) << plot->ShownTerms();
  const int computed = plot->Recalculations() - before;
  EXPECT_GE(computed, 1);
  EXPECT_LT(computed, steps) << "stale n were left out";
  EXPECT_EQ(plot->TermsField()->value(), last);
  EXPECT_EQ(plot->SeriesSeries()->name(), QString("S(x), n = %1").arg(last));
  const QPointF p = plot->SeriesSeries()->points().front();
  const auto row = RowWithTerms(
      static_cast<float>(p.x()), last, [] { return true; }, ",");
  ASSERT_TRUE(row);
  EXPECT_EQ(p.y(), double(row->s));
}

TEST_F(Plot, ANewNAbandonsALongComputation) {
  form->Button1->click();
  WaitForWalk(*form);
  PlotWindow *plot = Open();
  const QList<QPointF> before = plot->SeriesSeries()->points();
  // Rows of 2^31 - 1 terms take most of a minute each.
  plot->TermsField()->setValue(2147483647);
  EXPECT_TRUE(plot->Computing());
  EXPECT_TRUE(plot->Note()->text().startsWith("Считается"));
  QTest::qWait(50); // the window answers meanwhile
  EXPECT_EQ(plot->SeriesSeries()->points(), before) << "the last picture stays";
  ASSERT_TRUE(Redraw(plot, 5));
  EXPECT_EQ(plot->ShownTerms(), 5);
  EXPECT_FALSE(plot->Computing());
  EXPECT_TRUE(plot->Note()->text().isEmpty());
}

TEST_F(Plot, AnOverflowIsANoteNotACrash) {
  Compute("1,5", "2", "0,1", "10");
  PlotWindow *plot = Open();
  const QList<QPointF> before = plot->SeriesSeries()->points();
  ASSERT_TRUE(Redraw(plot, 2000000));
  EXPECT_TRUE(plot->Note()->text().contains("Переполнение"))
      << plot->Note()->text().toStdString();
  EXPECT_EQ(plot->ShownTerms(), 10);
  EXPECT_EQ(plot->SeriesSeries()->points(), before);
}

TEST_F(Plot, F2PlotsTheRowsOfTheTable) {
  form->Button1->click();
  WaitForWalk(*form);
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QTest::keyClick(form->Edit2, Qt::Key_F2);
  PlotWindow *plot = PlotOf(*form);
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
  EXPECT_TRUE(plot->Legend(plot->DifferenceChart()).back().shown)
      << "the legend names the zeros";

  // A new click: the open plot follows the table when the walk ends.
  form->Edit1->setText("0,5");
  form->Button1->click();
  WaitForWalk(*form);
  EXPECT_EQ(plot->FunctionSeries()->count(), 5);
  // A walk without rows leaves nothing to plot.
  form->Edit3->setText("1");
  form->Edit1->setText("0");
  form->Button1->click();
  WaitForWalk(*form);
  EXPECT_EQ(plot->FunctionSeries()->count(), 0);
  // A closed plot is left closed.
  plot->close();
  form->Edit3->setText("0,1");
  form->Edit1->setText("1,0");
  form->Button1->click();
  WaitForWalk(*form);
  EXPECT_FALSE(plot->isVisible());
}

TEST_F(Plot, LabelsUseTheRegionalSeparator) {
  form->Button1->click();
  WaitForWalk(*form);
  form->ShowPlot();
  PlotWindow *plot = PlotOf(*form);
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

TEST_F(Plot, ManyRowsArePlottedWithTheirExtents) {
  Compute("-3", "3", "0,0001", "15");
  const int rows = form->StringGrid1->RowCount() - 1;
  ASSERT_GT(rows, 50000);
  form->ShowPlot();
  const QLineSeries *ys = PlotOf(*form)->FunctionSeries();
  const QLineSeries *ss = PlotOf(*form)->SeriesSeries();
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

} // namespace
