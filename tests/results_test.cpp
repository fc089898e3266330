// Working with the results: copying cells and their full values.

#include "tests/support/dialogwatch.h"
#include "tests/support/guimain.h"
#include "tests/support/probes.h"
#include "tests/support/walkwait.h"
#include "ui/Unit1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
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

} // namespace
