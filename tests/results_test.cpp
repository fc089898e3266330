// Working with the results: copying cells and their full values.

#include "tests/support/dialogwatch.h"
#include "tests/support/guimain.h"
#include "tests/support/probes.h"
#include "tests/support/taskgate.h"
#include "tests/support/walkwait.h"
#include "ui/Unit1.h"
#include "ui/linestask.h"
#include "ui/plot/plotwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLineSeries>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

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

  QString Copied() { return CopyWithKeys(*form); }

  DialogWatch watch;
  std::unique_ptr<TForm1> form;
  TStringGrid *grid = nullptr;
};

TEST_F(Results, CtrlCCopiesTheSelectedCellsAsTabSeparatedLines) {
  Select(2, 1, 3, 2);
  EXPECT_EQ(Copied(), "0,019869\t0,019869\n0,044348\t0,044348\n");
  // With nothing selected there is nothing to copy.
  grid->clearSelection();
  EXPECT_EQ(Copied(), "");
}

// The copy's header line is the file's: the cells' names without the
// spaces that place them on screen, where they stay.
TEST_F(Results, SelectingEverythingCopiesTheHeaderLineToo) {
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
  const QStringList lines = Copied().split('\n');
  ASSERT_EQ(lines.size(), 12); // header, ten rows, and the end of the last
  EXPECT_EQ(lines[0], "x\tY(x)\tS(x)\t| Y(x)-S(x) |");
  EXPECT_EQ(lines[1], "0,1\t0,004992\t0,004992\t0,000000");
  EXPECT_EQ(lines[10], "1,0\t0,438825\t0,437643\t0,001182");
  const QStringList shown = {grid->Cells(0, 0), grid->Cells(1, 0),
                             grid->Cells(2, 0), grid->Cells(3, 0)};
  EXPECT_EQ(shown, QStringList({"      x", "     Y(x)", "     S(x)",
                                " | Y(x)-S(x) |"}));
  // A header click selects a column: its line of the header comes along.
  QTest::mouseClick(grid->Header()->viewport(), Qt::LeftButton, {},
                    QPoint(grid->Header()->sectionViewportPosition(2) + 5, 5));
  EXPECT_TRUE(Copied().startsWith("S(x)\n0,004992\n0,019869\n"));
}

TEST_F(Results, ScatteredSelectionKeepsCellsInTheirColumns) {
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                    grid->CellRect(0, 1).center());
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    grid->CellRect(3, 2).center());
  EXPECT_EQ(Copied(), "0,1\t\t\t\n\t\t\t0,000000\n");
}

// «Полные значения» (Ctrl+Shift+F, or the table's menu) shows the shortest
// full values in the cells, where the specified texts of a fine walk read
// alike, and the header says so; a copy still takes the specified texts,
// and the next start shows them again.
TEST_F(Results, TheFullValuesViewShowsWhatTheTextsHide) {
  form->Edit3->setText("0,0000002");
  form->Edit1->setText("0,000001");
  form->Edit2->setText("0,0000002");
  form->Button1->click();
  ASSERT_TRUE(WaitForWalk(*form));
  ASSERT_GE(grid->RowCount(), 4);
  const QString x = grid->Cells(0, 2);
  EXPECT_EQ(grid->Cells(0, 3), x);
  EXPECT_EQ(grid->Cells(3, 2), "0,000000");
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  for (int row = 1; row <= 3; ++row)
    for (int col = 0; col < 4; ++col)
      EXPECT_EQ(grid->Cells(col, row), grid->FullValue(col, row))
          << row << "," << col;
  EXPECT_NE(grid->Cells(0, 2), grid->Cells(0, 3));
  EXPECT_NE(grid->Cells(3, 2), "0,000000");
  EXPECT_EQ(grid->Cells(0, 0), "x (полные)");
  EXPECT_EQ(grid->Cells(3, 0), "| Y(x)-S(x) | (полные)");
  Select(2, 0, 2, 0);
  EXPECT_EQ(Copied(), x + "\n");
  // The menu's action is checked, and unchecks back to the texts.
  QAction *full = nullptr;
  for (QAction *action : grid->actions())
    if (action->text() == "Полные значения")
      full = action;
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(full->isChecked());
  full->trigger();
  EXPECT_EQ(grid->Cells(0, 3), x);
  EXPECT_EQ(grid->Cells(0, 0), "      x");
  full->trigger();
  TForm1 next;
  EXPECT_EQ(next.StringGrid1->Cells(0, 0), "      x");
}

// The line under «Выход» says what the last action after the walk did:
// the rows that went into the file or the clipboard (the walk's, which
// ended whole, its rows alone then), and that a part of the table was
// taken; the next walk starts it afresh.
TEST_F(Results, TheLineUnderExitSaysWhereTheRowsWent) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString walked = "Строк: 10, вычисление завершено";
  EXPECT_EQ(form->WalkState()->text(), walked);
  Select(2, 0, 4, 3);
  Copied();
  EXPECT_EQ(form->WalkState()->text(), "Строк: 10\nв буфере: 3 (выделение)");
  EXPECT_EQ(form->WalkState()->toolTip(),
            "В буфер обмена скопировано строк: 3\nТолько выделенные ячейки.");
  const QString path = folder.filePath("t.csv");
  form->SetFileNameQuestion([&] { return path; });
  grid->clearSelection();
  form->SaveTable();
  WaitForSave(*form);
  EXPECT_EQ(form->WalkState()->text(), "Строк: 10\nв файле: 10");
  form->Button1->click();
  WaitForWalk(*form);
  EXPECT_EQ(form->WalkState()->text(), walked);
}

// A copy that takes longer than the progress delay shows the save's
// progress and «Отмена»; no walk starts meanwhile; cancelled, it leaves the
// clipboard as it was.
TEST_F(Results, ALongCopyShowsItsProgressAndCanBeCancelled) {
  form->SetProgressDelay(0);
  QGuiApplication::clipboard()->setText("before");
  grid->selectAll();
  auto gate = std::make_unique<TaskGate>(form->Copy(), 0);
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  ASSERT_TRUE(gate->Reached());
  ASSERT_TRUE(form->Copying());
  QProgressDialog *progress = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (auto *dialog : form->findChildren<QProgressDialog *>())
          if (dialog->isVisible())
            progress = dialog;
        return progress != nullptr;
      },
      10000));
  EXPECT_EQ(progress->windowTitle(), "Копирование ячеек");
  EXPECT_TRUE(form->WalkState()->text().endsWith("\nидёт копирование…"))
      << form->WalkState()->text().toStdString();
  const auto boxes = watch.Expecting([&] { form->Button1->click(); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith("Таблица ещё копируется"))
      << boxes[0].text.toStdString();
  EXPECT_FALSE(form->Walking());

  const auto buttons = progress->findChildren<QPushButton *>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0]->text(), "Отмена");
  buttons[0]->click();
  gate->Open();
  ASSERT_TRUE(WaitForCopy(*form));
  EXPECT_EQ(form->Copy().LastOutcome(), LinesTask::Outcome::Cancelled);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  EXPECT_TRUE(form->WalkState()->text().endsWith("\nкопирование отменено"));
  gate.reset();
  // And again, to its end.
  EXPECT_TRUE(Copied().startsWith("x\tY(x)\tS(x)\t| Y(x)-S(x) |\n0,1\t"));

  // Closing the window does not wait for a copy: its text would leave
  // with the program.
  QGuiApplication::clipboard()->setText("before");
  gate = std::make_unique<TaskGate>(form->Copy(), 0);
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  ASSERT_TRUE(gate->Reached());
  form->close();
  EXPECT_FALSE(form->isVisible());
  gate.reset();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

// A copy whose text would not fit the memory a copy may take is refused in
// words that point to a file; the clipboard keeps what it held.
TEST_F(Results, ACopyTooLargeForMemoryIsRefusedInWords) {
  grid->SetCopyMemoryLimit(1000); // ten rows' text, held twice, is more
  grid->selectAll();
  QGuiApplication::clipboard()->setText("before");
  const auto boxes = watch.Expecting(
      [&] { QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.contains("Ctrl+S")) << boxes[0].text.toStdString();
  EXPECT_FALSE(form->Copying());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

TEST_F(Results, HoverShowsTheFullValue) {
  const auto tip = [&](int row, int col) { return TipAt(col, row); };
  EXPECT_EQ(grid->Cells(3, 1), "0,000000");
  EXPECT_EQ(tip(1, 3), "4,656612873077393e-10");
  EXPECT_EQ(tip(1, 0), "0,1");
  EXPECT_EQ(tip(10, 0), "1,0000001");
  EXPECT_EQ(tip(1, 1), "0,0049917");
}

// After a walk that gives no row, row 1 of the walk before stays on show as
// it was, but muted and said to be old, and nothing takes it as data.
TEST_F(Results, AStaleRowFromTheWalkBeforeIsNotData) {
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
  const QString header = "x\tY(x)\tS(x)\t| Y(x)-S(x) |\n";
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
    EXPECT_EQ(Copied(), "Y(x)\tS(x)\n");
    grid->selectAll();
    EXPECT_EQ(Copied(), header);
    grid->clearSelection();
    form->SaveTable();
    WaitForSave(*form);
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "x\tY(x)\tS(x)\t| Y(x)-S(x) |\n");

    form->ShowPlot();
    EXPECT_EQ(PlotOf(*form)->FunctionSeries()->count(), 0);
    PlotOf(*form)->close();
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
} // namespace
