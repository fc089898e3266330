// The form layer's string grid on its own, over a source of made-up rows,
// driven with the mouse and the keys as a user would.

#include "parallel/foreachrange.h"
#include "tests/support/dialogwatch.h"
#include "tests/support/guimain.h"
#include "tests/support/probes.h"
#include "ui/forms/form.h"
#include "ui/forms/griderrors.h"
#include "ui/forms/gridrowsource.h"
#include "ui/forms/memorybudget.h"
#include "ui/forms/stringgrid.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolTip>

#include <malloc.h>

#include <cmath>

#include <functional>
#include <memory>
#include <new>
#include <ostream>

// Test failures show texts as they read.
void PrintTo(const QString &text, std::ostream *out) {
  *out << '"' << text.toStdString() << '"';
}

const char *const kSuiteLocale = "ru_RU.UTF-8";

namespace {

// Rows that cost nothing: cell (col, grid row r) reads "r:col", its full
// value "r:col full".
class MadeUpRows : public TGridRowSource {
public:
  // Counts data rows only. Grid row 0 holds the headers, so a grid over n data rows has n + 1
  // rows: five data rows go with SetRowCount(6).
  int rows = 0;
  int failingRow = -1; // CellText of this data row runs out of memory

  int RowCount() const override { return rows; }
  QString CellText(int col, int row) const override {
    // FullValue goes through CellText, so the failing row throws for a tip as well as for a copy.
    // The default of -1 matches no row.
    if (row == failingRow)
      throw std::bad_alloc();
    // The row passed in is a data row counted from 0, while the text shows the grid row.
    // CellText(2, 0) gives "1:2", the cell at grid column 2, grid row 1.
    return QString::number(row + 1) + ':' + QString::number(col);
  }
  QString FullValue(int col, int row) const override {
    return CellText(col, row) + " full";
  }
};

// The cases of a table act on the fixture, so its helpers are public.
class Grid : public ::testing::Test {
public:
  // Leaves each test with four columns, header texts h0 to h3 and five data rows in a shown form.
  // The source is attached before any row is added, so the grid has texts to ask for.
  void SetUp() override {
    // In a form, as in the program, whose boundary shows a copy's errors.
    form = std::make_unique<TForm>();
    form->resize(289, 289);
    grid = new TStringGrid(form.get());
    grid->SetRowSource(&source);
    for (int col = 0; col < 4; ++col)
      grid->SetCells(col, 0, QString("h%1").arg(col));
    Grow(5);
    grid->setGeometry(0, 0, 289, 289);
    form->show();
    // A fatal failure here keeps the test body from running, since clicks at cell positions mean
    // nothing in a window that is not on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }

  // Data rows 1 .. rows, as a walk adds them.
  void Grow(int rows) {
    // RowCount includes the header line, so it is also the number of the next data row. With five
    // data rows it is 6, and Grow(10) adds rows 6 to 10. A number already reached adds nothing and
    // only flushes.
    for (int r = grid->RowCount(); r <= rows; ++r) {
      // The source grows first, so the grid is never told of a row that the source does not have
      // yet.
      source.rows = r;
      grid->SetRowCount(r + 1);
    }
    // SetRowCount alone does not show the new rows at once. The flush does, so callers can click
    // them or read their texts right after Grow.
    grid->Flush();
  }

  // Takes grid rows, with the header as row 0. The point depends on how far the grid is scrolled,
  // so it has to be asked for after scrolling, not kept from before.
  QPoint At(int col, int row) const {
    return grid->CellRect(col, row).center();
  }
  QWidget *Body() const { return grid->viewport(); }
  QHeaderView *Header() const { return grid->Header(); }
  QPoint HeaderAt(int col) const {
    // The middle of the section keeps a click away from the borders, where a press would start
    // resizing a column.
    return QPoint(Header()->sectionViewportPosition(col) +
                      Header()->sectionSize(col) / 2,
                  Header()->height() / 2);
  }
  void Click(int col, int row, Qt::KeyboardModifiers keys = {}) {
    QTest::mouseClick(Body(), Qt::LeftButton, keys, At(col, row));
  }
  void Drag(QWidget *on, QPoint from, QPoint to) {
    QTest::mousePress(on, Qt::LeftButton, {}, from);
    QTest::mouseMove(on, to);
    QTest::mouseRelease(on, Qt::LeftButton, {}, to);
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers keys = {}) {
    QTest::keyClick(grid, key, keys);
  }
  // The leading :: reaches the helper outside the class. Without it the member's own name would
  // hide the helper, and the call would not compile.
  QString TipAt(int col, int row) { return ::TipAt(*grid, col, row); }
  QString Copied() {
    // Clearing first means that a copy which puts nothing on the clipboard reads as empty, not as
    // the text of an earlier copy.
    QGuiApplication::clipboard()->clear();
    Key(Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
  }

  DialogWatch watch;
  MadeUpRows source;
  // Members are destroyed in reverse order, so the form and the grid it owns go before the source
  // the grid points to. Moving the source below the form would leave the grid with a dangling
  // pointer during its destruction.
  std::unique_ptr<TForm> form;
  TStringGrid *grid = nullptr;
};

// Each case makes one gesture on an empty selection and checks the result twice: as SelectedText
// builds it, and as Ctrl+C puts it on the clipboard. Cells are parted by tabs, and every line ends
// in a newline, the last one too.
TEST_F(Grid, MouseAndKeysSelectCellsAndCopyThem) {
  struct Case {
    const char *name;
    std::function<void(Grid &)> act;
    QString copied;
  };
  const Case cases[] = {
      {"a click", [](Grid &g) { g.Click(1, 2); }, "2:1\n"},
      {"a drag", [](Grid &g) { g.Drag(g.Body(), g.At(2, 3), g.At(1, 2)); },
       "2:1\t2:2\n3:1\t3:2\n"},
      {"a click and a Shift+click",
       [](Grid &g) {
         g.Click(0, 2);
         g.Click(1, 3, Qt::ShiftModifier);
       },
       "2:0\t2:1\n3:0\t3:1\n"},
      {"Shift+arrows",
       [](Grid &g) {
         g.Click(2, 2);
         g.Key(Qt::Key_Down, Qt::ShiftModifier);
         g.Key(Qt::Key_Left, Qt::ShiftModifier);
       },
       "2:1\t2:2\n3:1\t3:2\n"},
      {"an arrow selects the cell it moves to",
       [](Grid &g) {
         g.Click(2, 2);
         g.Key(Qt::Key_Down);
       },
       "3:2\n"},
      {"Ctrl+clicks scatter, the box between stays empty",
       [](Grid &g) {
         // The copy covers the box around both cells, rows 1 to 2 and columns 0 to 3, so each line
         // has three tabs whatever is selected in it.
         g.Click(0, 1);
         g.Click(3, 2, Qt::ControlModifier);
       },
       "1:0\t\t\t\n\t\t\t2:3\n"},
      {"Ctrl+click on a selected cell takes it out",
       [](Grid &g) {
         // The drag selects a block of two by two. Taking out one corner leaves the box as it was,
         // so 1:1 turns into an empty field and the columns stay aligned.
         g.Drag(g.Body(), g.At(0, 1), g.At(1, 2));
         g.Click(1, 1, Qt::ControlModifier);
       },
       "1:0\t\n2:0\t2:1\n"},
      {"Ctrl+A takes the header line along",
       [](Grid &g) { g.Key(Qt::Key_A, Qt::ControlModifier); },
       "h0\th1\th2\th3\n1:0\t1:1\t1:2\t1:3\n2:0\t2:1\t2:2\t2:3\n"
       "3:0\t3:1\t3:2\t3:3\n4:0\t4:1\t4:2\t4:3\n5:0\t5:1\t5:2\t5:3\n"},
      {"a header click selects the column",
       [](Grid &g) {
         QTest::mouseClick(g.Header()->viewport(), Qt::LeftButton, {},
                           g.HeaderAt(2));
       },
       "h2\n1:2\n2:2\n3:2\n4:2\n5:2\n"},
      {"a drag over the header selects columns",
       [](Grid &g) {
         g.Drag(g.Header()->viewport(), g.HeaderAt(1), g.HeaderAt(2));
       },
       "h1\th2\n1:1\t1:2\n2:1\t2:2\n3:1\t3:2\n4:1\t4:2\n5:1\t5:2\n"},
      {"Ctrl+click on headers adds columns",
       [](Grid &g) {
         // Selecting columns by their headers brings the header line along. That line is given for
         // the whole box: h1 and h2 appear although their columns are not selected and their cells
         // stay empty.
         QTest::mouseClick(g.Header()->viewport(), Qt::LeftButton, {},
                           g.HeaderAt(0));
         QTest::mouseClick(g.Header()->viewport(), Qt::LeftButton,
                           Qt::ControlModifier, g.HeaderAt(3));
       },
       "h0\th1\th2\th3\n1:0\t\t\t1:3\n2:0\t\t\t2:3\n3:0\t\t\t3:3\n"
       "4:0\t\t\t4:3\n5:0\t\t\t5:3\n"},
      {"a click below the rows selects nothing",
       [](Grid &g) {
         // Selects a cell first, so that the click in the empty space below row 5 has a selection
         // to drop.
         g.Click(1, 1);
         QTest::mouseClick(g.Body(), Qt::LeftButton, {},
                           QPoint(10, g.Body()->height() - 2));
       },
       ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Without this a Ctrl+click case would add to what the case before it had selected.
    grid->clearSelection();
    c.act(*this);
    EXPECT_EQ(grid->SelectedText(), c.copied);
    EXPECT_EQ(Copied(), c.copied.isEmpty() ? QString() : c.copied);
  }
}

TEST_F(Grid, KeysMoveTheCurrentCellAndKeepItInSight) {
  Grow(1000);
  // Whole rows that fit into the body. The division rounds down, so a row cut off at the bottom
  // edge does not count as in sight.
  const int page = Body()->height() / grid->RowHeight();
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers keys;
    // Column in x, row in y, as CurrentCell gives them.
    QPoint current;
  };
  // Each step starts where the one before ended, so the order matters. If a page held 12 rows,
  // PageDown would go from row 3 to 15, and PageUp from row 1000 to 988. The steps at the edges,
  // such as Right in column 3 or Up in row 1, must stay put.
  const Step steps[] = {
      {Qt::Key_Down, {}, {1, 3}},
      {Qt::Key_Right, {}, {2, 3}},
      {Qt::Key_End, {}, {3, 3}},
      {Qt::Key_Right, {}, {3, 3}},
      {Qt::Key_Home, {}, {0, 3}},
      {Qt::Key_PageDown, {}, {0, 3 + page}},
      {Qt::Key_End, Qt::ControlModifier, {3, 1000}},
      {Qt::Key_Down, {}, {3, 1000}},
      {Qt::Key_PageUp, {}, {3, 1000 - page}},
      {Qt::Key_Up, {}, {3, 999 - page}},
      {Qt::Key_Home, Qt::ControlModifier, {0, 1}},
      {Qt::Key_Up, {}, {0, 1}},
  };
  Click(1, 2);
  for (const Step &s : steps) {
    SCOPED_TRACE(QKeySequence(s.key | s.keys).toString().toStdString());
    Key(s.key, s.keys);
    EXPECT_EQ(grid->CurrentCell(), s.current);
    const int row = s.current.y();
    // The current row has to lie among the whole rows in sight, from TopRow to TopRow + page - 1.
    EXPECT_LE(grid->TopRow(), row);
    EXPECT_LT(row, grid->TopRow() + page);
    // A key without Shift moves the selection along with the current cell, so exactly that one
    // cell is selected after every step.
    EXPECT_EQ(grid->SelectedText(),
              QString("%1:%2\n").arg(row).arg(s.current.x()));
  }
}

TEST_F(Grid, TheWheelAndTheScrollBarMoveByRows) {
  Grow(1000);
  const int page = Body()->height() / grid->RowHeight();
  // The bar counts the rows scrolled away, starting at 0, so value v puts grid row v + 1 on top.
  // At the maximum, row 1000 is the last whole row in the body.
  EXPECT_EQ(grid->verticalScrollBar()->maximum(), 1000 - page);
  // An angle delta of -120 is one notch of an ordinary wheel, turned toward the user. With three
  // lines a notch, the top row goes from 1 to 4.
  QWheelEvent wheel(QPointF(At(1, 1)), QPointF(Body()->mapToGlobal(At(1, 1))),
                    {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(Body(), &wheel);
  EXPECT_EQ(grid->TopRow(), 1 + QApplication::wheelScrollLines());
  grid->verticalScrollBar()->setValue(500);
  EXPECT_EQ(grid->TopRow(), 501);
  EXPECT_EQ(grid->ShownText(2, 501), "501:2");
  // A click after scrolling shows that the position under the mouse is turned into a row with the
  // scrolled rows counted in.
  Click(2, 501);
  EXPECT_EQ(grid->CurrentCell(), QPoint(2, 501));
}

TEST_F(Grid, TipsGiveTheFullValue) {
  // A text set through SetCells stands in front of the source's text for that cell, and the
  // source's full value is then not offered as its tip.
  grid->SetCells(1, 2, "written");
  EXPECT_EQ(TipAt(0, 1), "1:0 full");
  EXPECT_EQ(TipAt(3, 5), "5:3 full");
  EXPECT_EQ(TipAt(1, 2), "") << "a written text has no value behind it";
}

TEST_F(Grid, ColumnsShareTheWidthAndResizeByDrag) {
  // The columns always fill the body exactly: no gap after the last one and no part of the header
  // beyond the edge. It is checked again after each change of width.
  const auto spans = [&] {
    EXPECT_EQ(Header()->width(), Body()->width());
    EXPECT_EQ(Header()->length(), Body()->width());
    EXPECT_EQ(Header()->x(), Body()->x());
  };
  spans();
  // Equal shares of a width that four does not divide leave a few pixels over, hence the
  // tolerance.
  for (int col = 1; col < 4; ++col)
    EXPECT_NEAR(Header()->sectionSize(col), Header()->sectionSize(0), 3);

  grid->resize(500, 289);
  // Lets the layout caused by the resize finish before the widths are read.
  QCoreApplication::processEvents();
  spans();
  EXPECT_GT(Header()->sectionSize(0), 100);
  EXPECT_NEAR(Header()->sectionSize(3), Header()->sectionSize(0), 3);

  // The border between the first two columns, dragged 40 px to the left.
  const int before = Header()->sectionSize(0);
  // The left edge of column 1 is the border to take hold of; 12 pixels down is inside the header
  // line.
  const QPoint border(Header()->sectionViewportPosition(1), 12);
  Drag(Header()->viewport(), border, border - QPoint(40, 0));
  QCoreApplication::processEvents();
  EXPECT_EQ(Header()->sectionSize(0), before - 40);
  spans();
  // A dragged column keeps its share as the grid grows.
  const double share = double(before - 40) / Body()->width();
  grid->resize(700, 289);
  QCoreApplication::processEvents();
  spans();
  // For example, a column of 125 px in a body of 500 is dragged to 85, a share of 0.17. In a body
  // of 700 it should then be about 119 px wide. One pixel is allowed for rounding.
  EXPECT_NEAR(Header()->sectionSize(0), share * Body()->width(), 1);
  EXPECT_EQ(grid->ShownText(0, 1), "1:0");
  EXPECT_EQ(grid->Cells(0, 0), "h0");
}

TEST_F(Grid, TextTooLongForItsColumnEndsInAnEllipsis) {
  const QString longText = "a text far too long for a narrow column";
  grid->SetCells(0, 1, longText);
  grid->SetCells(0, 0, "      x");
  const QString shown = grid->ShownText(0, 1);
  // The cut is marked by the single ellipsis character, not by three dots, so chopping one
  // character off leaves the part of the text that was kept.
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(longText.startsWith(shown.chopped(1)));
  EXPECT_LT(grid->fontMetrics().horizontalAdvance(shown),
            Header()->sectionSize(0));
  // Only the painted text is cut; the cell keeps the whole of it.
  EXPECT_EQ(grid->Cells(0, 1), longText);
  EXPECT_EQ(TipAt(0, 1), longText) << "a cut text is its own tip";
  EXPECT_EQ(grid->ShownText(1, 1), "1:1");
  EXPECT_EQ(Header()->model()->headerData(0, Qt::Horizontal).toString(),
            "      x")
      << "header texts keep their leading spaces";
}

TEST_F(Grid, VisitingTheSelectionGivesTheLinesOfACopy) {
  // Collects the visited lines with their cells joined by bars. The callback's false ends the
  // visit, and VisitSelection then returns false. A stopAfter of -1 equals no list size, so such a
  // visit runs to its end.
  const auto visit = [&](bool orWholeTable, int stopAfter = -1) {
    QStringList lines;
    const bool whole =
        grid->VisitSelection(orWholeTable, [&](const QStringList &cells) {
          lines << cells.join('|');
          return lines.size() != stopAfter;
        });
    return std::pair(whole, lines);
  };
  // With nothing selected and the whole table not asked for there are no lines, yet the visit
  // counts as complete because nobody stopped it.
  EXPECT_EQ(visit(false), std::pair(true, QStringList()));
  EXPECT_EQ(
      visit(true).second,
      QStringList({"h0|h1|h2|h3", "1:0|1:1|1:2|1:3", "2:0|2:1|2:2|2:3",
                   "3:0|3:1|3:2|3:3", "4:0|4:1|4:2|4:3", "5:0|5:1|5:2|5:3"}));
  EXPECT_EQ(visit(true, 2),
            std::pair(false, QStringList({"h0|h1|h2|h3", "1:0|1:1|1:2|1:3"})));
  grid->Select({1, 2}, {1, 2});
  // The third argument adds to the selection. The two single cells span columns 1 to 2 and rows 2
  // to 4, and row 3, with nothing selected, still gives a line. A selection also takes precedence
  // over the whole table.
  grid->Select({2, 4}, {2, 4}, true);
  EXPECT_EQ(visit(true).second, QStringList({"2:1|", "|", "|4:2"}));
}

TEST_F(Grid, ALongCopyMadeOnAllCoresKeepsItsLinesInOrder) {
  Grow(200000);
  grid->Select({0, 3}, {1, 150000});
  // The second block overlaps the first in rows but not in columns, so lines differ in which cells
  // are filled: rows 3 to 6 have only the first block, and rows after 150000 only the second.
  grid->Select({3, 7}, {3, 199999}, true);
  QString serial;
  // One visit on the calling thread, formatted as a copy is, gives the text that every copy below
  // has to match.
  grid->VisitSelection(false, [&](const QStringList &cells) {
    serial += cells.join('\t') + '\n';
    return true;
  });
  // Rows 3 to 199999, both included, are 199997 lines.
  EXPECT_EQ(serial.count('\n'), 199997);
  // A thread that cannot start costs time, never the copy, and says nothing.
  const struct {
    const char *name;
    std::function<bool(std::size_t)> noThread;
  } cases[] = {
      {"every thread starts", [](std::size_t) { return false; }},
      {"the second thread cannot start", [](std::size_t p) { return p == 1; }},
      {"no thread starts", [](std::size_t) { return true; }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Thread starts fail only while this object lives, so the copy has to be made within its
    // scope.
    const FailingThreadStarts failing(c.noThread);
    EXPECT_EQ(Copied(), serial);
  }
}

TEST_F(Grid, ACopyTooLargeForMemoryIsRefusedWithAWordOnSaving) {
  Grow(100000);
  struct Case {
    const char *name;
    qint64 limit;
    int failingRow;
  };
  const Case cases[] = {
      {"over the limit", 1 << 20, -1},
      {"memory runs out on a thread", grid->CopyMemoryLimit(), 76543},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Rows of five digits take 32 characters a line with tabs and newline, so 100000 rows come to
    // about three million, well over the first case's limit of 1 << 20.
    grid->SetCopyMemoryLimit(c.limit);
    source.failingRow = c.failingRow;
    grid->selectAll();
    // Called directly, the error reaches the caller, and running out of memory on a thread arrives
    // as the same type. Through the key below, the form turns it into a message box.
    EXPECT_THROW(grid->SelectedText(), ESelectionTooLarge);
    // A refused copy must leave the clipboard alone, so the text has to be complete before
    // anything is put there.
    QGuiApplication::clipboard()->setText("before");
    const auto boxes =
        watch.Expecting([&] { Key(Qt::Key_C, Qt::ControlModifier); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].parent, form.get());
    EXPECT_TRUE(boxes[0].text.contains("Ctrl+S"))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains("«Сохранить…»"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  }
}

TEST_F(Grid, ContextMenuCopiesAndOffersTheGridsActions) {
  auto *extra = new QAction("График", grid);
  grid->addAction(extra);
  const auto menuAt = [&](int col, int row) {
    QStringList seen;
    // The menu runs its own event loop inside sendEvent, so only a timer set beforehand can look
    // at it. The timer fires before menuAt returns, which keeps its references to locals valid.
    QTimer::singleShot(0, [&] {
      auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
      // The assertion leaves only this callback. The list then stays empty, and the comparison in
      // the test fails too.
      ASSERT_NE(menu, nullptr);
      for (QAction *action : menu->actions())
        seen << action->text() + (action->isEnabled() ? "" : " (off)");
      menu->close();
    });
    // Sent alone, without a mouse press, the event selects nothing. That is why copying is off in
    // the first menu and on after the real right click.
    QContextMenuEvent event(QContextMenuEvent::Mouse, At(col, row),
                            Body()->mapToGlobal(At(col, row)));
    QApplication::sendEvent(Body(), &event);
    return seen;
  };
  EXPECT_EQ(menuAt(1, 1), QStringList({"Копировать (off)", "График"}));
  // A right click picks the cell it lands on.
  QTest::mousePress(Body(), Qt::RightButton, {}, At(2, 3));
  QTest::mouseRelease(Body(), Qt::RightButton, {}, At(2, 3));
  EXPECT_EQ(menuAt(2, 3), QStringList({"Копировать", "График"}));
  EXPECT_EQ(grid->SelectedText(), "3:2\n");
}

TEST_F(Grid, RowsThatGoLeaveTheSelectionAndTheView) {
  Grow(10);
  Key(Qt::Key_A, Qt::ControlModifier);
  // The source still has its ten rows, so the empty text of row 3 below comes from the grid's own
  // count.
  grid->SetRowCount(3);
  EXPECT_EQ(grid->ShownText(0, 2), "2:0");
  EXPECT_EQ(grid->ShownText(0, 3), "");
  EXPECT_EQ(grid->SelectedText(), "h0\th1\th2\th3\n1:0\t1:1\t1:2\t1:3\n"
                                  "2:0\t2:1\t2:2\t2:3\n");
  // Added rows show once the event loop runs, without a flush.
  source.rows = 4;
  grid->SetRowCount(5);
  EXPECT_EQ(grid->ShownText(0, 4), "");
  QCoreApplication::processEvents();
  EXPECT_EQ(grid->ShownText(0, 4), "4:0");
}

// The parts of the body repainted, as the event loop paints them.
class PaintedRegion : public QObject {
public:
  // A filter on the widget sees each paint event before the widget does. Returning false lets the
  // painting go on, and the regions of several paints add up.
  explicit PaintedRegion(QWidget *body) { body->installEventFilter(this); }
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint)
      region += static_cast<QPaintEvent *>(event)->region();
    return false;
  }
  QRegion region;
};

TEST_F(Grid, RowsAddedRepaintOnlyWhatTheyShow) {
  // A walk's rows: five in sight, then three more below them, then enough
  // for the scroll bar, then rows far out of sight; the scroll bar repaints
  // only when its handle moves or shrinks.
  QScrollBar *bar = grid->verticalScrollBar();
  struct Painted {
    QRegion body, bar;
  };
  const auto add = [&](int rows) {
    source.rows = rows;
    grid->SetRowCount(rows + 1);
    // The recorders start after SetRowCount, so they hold just what the flush and the event loop
    // paint. They end with the call, which gives each step its own regions.
    PaintedRegion body(Body()), scrollBar(bar);
    grid->FlushAddedRows();
    QCoreApplication::processEvents();
    return Painted{body.region, scrollBar.region};
  };
  // Paints still pending from showing the form are delivered here, or they would count toward the
  // first rows added.
  QCoreApplication::processEvents();
  const int rowHeight = grid->RowHeight();
  const QRect body = Body()->rect();

  const Painted three = add(8);
  // Rows 1 to 5 stay untouched. The repaint starts at their lower edge and takes the rest of the
  // body, including the space below row 8.
  EXPECT_EQ(three.body.boundingRect(), QRect(0, 5 * rowHeight, body.width(),
                                             body.height() - 5 * rowHeight));
  EXPECT_EQ(grid->ShownText(0, 8), "8:0");

  const Painted some = add(20); // the scroll bar narrows the body
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(some.body.boundingRect(), Body()->rect());
  EXPECT_EQ(some.bar.boundingRect(), bar->rect());

  // Rows out of sight: the handle shrinks, down to its least length.
  for (int rows : {40, 2000}) {
    const Painted more = add(rows);
    EXPECT_TRUE(more.body.isEmpty()) << rows;
    EXPECT_EQ(more.bar.boundingRect(), bar->rect()) << rows;
  }
  // The handle already has its least length at 2000 rows and stands at the top, so 1000 more rows
  // change nothing that is painted, though the maximum still follows.
  const Painted steady = add(3000);
  EXPECT_TRUE(steady.body.isEmpty());
  EXPECT_TRUE(steady.bar.isEmpty()) << "the handle has not moved";
  EXPECT_EQ(bar->maximum(), 3000 - bar->pageStep());
  EXPECT_EQ(grid->ShownText(0, 3000), "3000:0");

  // With the last rows in sight, rows added move the handle up.
  Key(Qt::Key_End, Qt::ControlModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->value(), bar->maximum());
  // The bar's value stays while its maximum grows by 1000, so the handle no longer stands at the
  // end and has to be painted again.
  EXPECT_EQ(add(4000).bar.boundingRect(), bar->rect());
}

TEST_F(Grid, GrowingToTenMillionRowsAllocatesNothingPerRow) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator hides the heap's use";
#endif
  // The threads of Qt's pool start a moment after the event loop does, and
  // allocate as they begin: all of them before the heap is measured.
  ASSERT_TRUE(QTest::qWaitFor(PoolThreadsStarted, 20000));
  // Once, what any long table costs alike: the scroll bar shown, the texts
  // of far rows painted.
  grid->resize(600, 289);
  // The heap in use after painting the last rows, the least of a few
  // tries: painting keeps caches and threads of Qt's pool for a while.
  // (The heap of the main thread: the one the grid and the view use.)
  const auto paintLast = [&] {
    double least = INFINITY;
    for (int i = 0; i < 3; ++i) {
      // Ctrl+End also makes the last cell current, which is where the expected column 3 in the
      // final check comes from.
      Key(Qt::Key_End, Qt::ControlModifier);
      grid->repaint();
      QCoreApplication::processEvents();
      QThreadPool::globalInstance()->waitForDone();
      least = std::min(least, double(mallinfo2().uordblks));
    }
    return least;
  };
  Grow(100000);
  paintLast();
  // Back to the header and ten rows, after a long table has filled the caches. The measurement
  // that follows is the base for the growth, and the loop goes on with row 11.
  grid->SetRowCount(11);
  const double before = paintLast();
  constexpr int kRows = 10'000'000;
  for (int r = 11; r <= kRows; ++r) {
    source.rows = r;
    grid->SetRowCount(r + 1);
    // A flush every 1,048,576 rows makes nine on the way to ten million; the one after the loop
    // brings in the rest.
    if (r % (1 << 20) == 0)
      grid->Flush();
  }
  grid->Flush();
  const double after = paintLast();
  EXPECT_EQ(grid->CurrentCell(), QPoint(3, kRows));
  EXPECT_EQ(grid->ShownText(3, kRows), QString("%1:3").arg(kRows));
  // A byte a row would be 10 MB; the few KB left are the event loop's.
  EXPECT_LT(after - before, 8192.0);
}

} // namespace
