// The window as a user meets it, under a comma locale (LC_ALL=ru_RU.UTF-8).

#include "tabulation/errors.h"
#include "tests/support/dialogwatch.h"
#include "tests/support/guimain.h"
#include "tests/support/probes.h"
#include "tests/support/walkwait.h"
#include "ui/Unit1.h"
#include "ui/forms/application.h"
#include "ui/forms/outofmemory.h"
#include "ui/progress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

const char *const kSuiteLocale = "ru_RU.UTF-8";

namespace {

class Window : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(QLocale::system().decimalPoint(), ",")
        << "run with LC_ALL=ru_RU.UTF-8";
    form = std::make_unique<TForm1>();
    form->show();
  }

  // The texts of data rows 1 .. RowCount() - 1, a row a line.
  std::vector<QString> Rows() const {
    std::vector<QString> rows;
    for (int r = 1; r < form->StringGrid1->RowCount(); ++r)
      rows.push_back(GridRow(*form->StringGrid1, r).join(' '));
    return rows;
  }

  void Type(QLineEdit *edit, const QString &text) { edit->setText(text); }

  // A click on «Вычислить», and the walk it starts to its end.
  void Compute() {
    form->Button1->click();
    ASSERT_TRUE(WaitForWalk(*form));
  }

  DialogWatch watch;
  std::unique_ptr<TForm1> form;
};

const std::vector<QString> kDefaultRows = {
    "0,1 0,004992 0,004992 0,000000", "0,2 0,019869 0,019869 0,000000",
    "0,3 0,044348 0,044348 0,000000", "0,4 0,077993 0,077993 0,000000",
    "0,5 0,120252 0,120252 0,000000", "0,6 0,170509 0,170509 0,000000",
    "0,7 0,228120 0,228120 0,000001", "0,8 0,292445 0,292434 0,000010",
    "0,9 0,362870 0,362743 0,000127", "1,0 0,438825 0,437643 0,001182",
};

TEST_F(Window, StartsWithTheDesignedLayoutAndTexts) {
  EXPECT_EQ(form->windowTitle(), "ЛР№ 2. Пример 2.2. Циклы.");
  EXPECT_EQ(form->Edit3->text(), "0,1");
  EXPECT_EQ(form->Edit1->text(), "1,0");
  EXPECT_EQ(form->Edit2->text(), "0,1");
  EXPECT_EQ(form->Edit4->text(), "10");
  EXPECT_EQ(form->Label3->text(), "a = ");
  EXPECT_EQ(form->Button1->text(), "Вычислить");
  EXPECT_EQ(form->Button2->text(), "Выход");

  TStringGrid *grid = form->StringGrid1;
  EXPECT_EQ(grid->ColCount(), 4);
  EXPECT_EQ(grid->RowCount(), 11);
  EXPECT_EQ(grid->Cells(0, 0), "      x");
  EXPECT_EQ(grid->Cells(1, 0), "     Y(x)");
  EXPECT_EQ(grid->Cells(2, 0), "     S(x)");
  EXPECT_EQ(grid->Cells(3, 0), " | Y(x)-S(x) |");
  for (int r = 1; r < 11; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_TRUE(grid->Cells(c, r).isEmpty());

  struct Placed {
    QWidget *control;
    QRect rect;
  };
  const Placed placed[] = {
      {form->Label3, {16, 16, 31, 20}},   {form->Label5, {16, 48, 31, 20}},
      {form->Label6, {16, 80, 31, 20}},   {form->Label1, {16, 113, 31, 20}},
      {form->Edit3, {43, 12, 86, 28}},    {form->Edit1, {43, 44, 86, 28}},
      {form->Edit2, {43, 76, 86, 28}},    {form->Edit4, {43, 109, 86, 28}},
      {form->Button1, {32, 192, 75, 25}}, {form->Button2, {32, 232, 75, 25}},
      {grid, {144, 8, 289, 289}},         {form->Image1, {8, 312, 433, 89}},
  };
  for (const Placed &p : placed) {
    SCOPED_TRACE(p.control->metaObject()->className());
    EXPECT_EQ(p.control->geometry(), p.rect);
  }
  EXPECT_TRUE(form->Edit3->font().bold());
  EXPECT_EQ(form->Edit3->font().pixelSize(), 16);
  EXPECT_EQ(form->Button1->font().pixelSize(), 11);
}

TEST_F(Window, FocusMovesInTabOrder) {
  const QWidget *order[] = {form->Edit3,      form->Button1, form->Button2,
                            form->Edit1,      form->Edit2,   form->Edit4,
                            form->StringGrid1};
  const auto nextTabStop = [](const QWidget *w) {
    do
      w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus));
    return w;
  };
  for (std::size_t i = 0; i + 1 < std::size(order); ++i)
    EXPECT_EQ(nextTabStop(order[i]), order[i + 1]) << i;
}

TEST_F(Window, DefaultInputsFillTenRows) {
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  // The click returns at once, the table cut to two rows; the rows come as
  // the event loop runs.
  EXPECT_EQ(form->StringGrid1->RowCount(), 2);
  ASSERT_TRUE(WaitForWalk(*form));
  EXPECT_EQ(form->StringGrid1->RowCount(), 11);
  EXPECT_EQ(Rows(), kDefaultRows);
  // The view shows them as well.
  EXPECT_EQ(form->StringGrid1->ShownText(1, 10), "0,438825");
}

TEST_F(Window, EnterInAFieldComputesLikeTheButton) {
  Type(form->Edit4, "3");
  QTest::keyClick(form->Edit4, Qt::Key_Return);
  ASSERT_TRUE(WaitForWalk(*form));
  EXPECT_EQ(form->StringGrid1->RowCount(), 11);
  EXPECT_EQ(Rows().back(), "1,0 0,438825 0,450000 0,011175");
}

TEST_F(Window, TableShrinksAndGrowsWithEachWalk) {
  Type(form->Edit1, "0,5");
  Compute();
  EXPECT_EQ(form->StringGrid1->RowCount(), 6);
  EXPECT_EQ(Rows(), std::vector<QString>(kDefaultRows.begin(),
                                         kDefaultRows.begin() + 5));
  Type(form->Edit1, "1,5");
  Compute();
  EXPECT_EQ(form->StringGrid1->RowCount(), 16);
  EXPECT_EQ(Rows()[9], kDefaultRows[9]);
  EXPECT_EQ(Rows()[14].left(4), "1,5 ");
  EXPECT_EQ(form->StringGrid1->ShownText(0, 15), "1,5");
  // The same fields again give the same table.
  const auto before = Rows();
  Compute();
  EXPECT_EQ(Rows(), before);
}

TEST_F(Window, WalkWithoutRowsKeepsRowOne) {
  Compute();
  Type(form->Edit3, "5");
  Compute();
  EXPECT_EQ(form->StringGrid1->RowCount(), 2);
  EXPECT_EQ(Rows(), std::vector<QString>{kDefaultRows[0]});
}

// The line under «Выход» counts the last walk's rows and says how it ended;
// the stale row of the walk before does not count.
TEST_F(Window, TheLineUnderExitTellsHowTheLastWalkEnded) {
  EXPECT_EQ(form->WalkState()->text(), "") << "no walk yet";
  struct Case {
    const char *name;
    const char *a, *b, *h, *n;
    QString says;
  };
  const Case cases[] = {
      {"the default walk", "0,1", "1,0", "0,1", "10",
       "Строк: 10, вычисление завершено"},
      {"a walk without rows", "1", "0", "0,1", "10", "Строк: 0, a ≥ b + h"},
      {"stopped by an overflow", "1e19", "4e19", "1,5e19", "1",
       "Строк: 2, остановлено ошибкой после x = 2,5e+19"},
      {"failing at its first row", "3e38", "3,1e38", "1e37", "1",
       "Строк: 0, остановлено ошибкой"},
      {"thousands of rows", "0", "1", "0,0001", "1",
       "Строк: 10 001, вычисление завершено"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Type(form->Edit3, c.a);
    Type(form->Edit1, c.b);
    Type(form->Edit2, c.h);
    Type(form->Edit4, c.n);
    watch.Expecting([&] { Compute(); });
    EXPECT_EQ(form->WalkState()->text().replace(QChar(0xA0), ' ').toStdString(),
              c.says.toStdString());
  }
}

TEST_F(Window, FieldThatDoesNotParseLeavesTableAndFieldsAlone) {
  Compute();
  Type(form->Edit1, "1.0");
  const auto boxes = watch.Expecting(
      [&] { QTest::mouseClick(form->Button1, Qt::LeftButton); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith("Поле b: «1.0»"))
      << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.contains("«,»"));
  EXPECT_EQ(boxes[0].parent, form.get());
  EXPECT_EQ(form->StringGrid1->RowCount(), 11);
  EXPECT_EQ(Rows(), kDefaultRows);
  EXPECT_EQ(form->Edit1->text(), "1.0");
  EXPECT_EQ(form->Edit3->text(), "0,1");
}

TEST_F(Window, FieldErrorsNameTheField) {
  struct Case {
    QLineEdit *edit;
    QString text, says;
  };
  const Case cases[] = {
      {form->Edit3, "", "Поле a: Пустой текст"},
      {form->Edit3, QString("0,1") + QChar(0) + "5",
       "Поле a: «0,1␀5» — не число: ожидается десятичная дробь с разделителем "
       "«,», например 0,5"},
      {form->Edit2, "1e39", "Поле h: Число 1e+39 выходит за пределы"},
      {form->Edit4, "2,5", "Поле n: «2,5» — не целое число"},
  };
  for (const Case &c : cases) {
    const QString kept = c.edit->text();
    Type(c.edit, c.text);
    const auto boxes = watch.Expecting([&] { form->Button1->click(); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(c.says))
        << boxes[0].text.toStdString();
    Type(c.edit, kept);
  }
}

// After a message about a field, the focus is back in that field with its
// text selected: the keys typed next replace the text, and Enter computes.
TEST_F(Window, AMessageAboutAFieldGivesItTheFocusBack) {
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  struct Case {
    const char *what;
    QLineEdit *edit;
    QString typed, mended;
    bool byButton; // else Enter in the field
  };
  const Case cases[] = {
      {"b with a full stop, Enter", form->Edit1, "1.0", "1,0", false},
      {"an empty a, the button", form->Edit3, "", "0,1", true},
      {"n a fraction, the button", form->Edit4, "2,5", "10", true},
      {"h that does not move x, Enter", form->Edit2, "0", "0,1", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.edit->setFocus();
    c.edit->selectAll();
    if (c.typed.isEmpty())
      QTest::keyClick(c.edit, Qt::Key_Delete);
    else
      QTest::keyClicks(c.edit, c.typed);
    ASSERT_EQ(c.edit->text(), c.typed);
    const auto boxes = watch.Expecting([&] {
      if (c.byButton)
        QTest::mouseClick(form->Button1, Qt::LeftButton);
      else
        QTest::keyClick(c.edit, Qt::Key_Return);
      WaitForWalk(*form);
    });
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() == c.edit; }, 5000))
        << "the focus is on "
        << (QApplication::focusWidget()
                ? QApplication::focusWidget()->metaObject()->className()
                : "nothing");
    EXPECT_EQ(c.edit->selectedText(), c.typed);
    QTest::keyClicks(QApplication::focusWidget(), c.mended);
    EXPECT_EQ(c.edit->text(), c.mended);
    EXPECT_TRUE(watch
                    .Expecting([&] {
                      QTest::keyClick(QApplication::focusWidget(),
                                      Qt::Key_Return);
                      WaitForWalk(*form);
                    })
                    .empty());
    EXPECT_EQ(Rows(), kDefaultRows);
  }
  // A message about no field gives the focus back where it was.
  form->Button2->setFocus();
  EXPECT_EQ(watch.Expecting([&] { form->Handle([] { throw 42; }); }).size(),
            1u);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return QApplication::focusWidget() == form->Button2; }, 5000));
}

TEST_F(Window, FieldKeepsAnyTextAndRefusesOneItMayHaveCut) {
  // Beyond the 32767 characters a line edit keeps by default.
  const QString paste = "1" + QString(39998, ' ') + "x";
  struct Case {
    QLineEdit *edit;
    int maxLength; // 0: as the window sets it
    QString text, says;
  };
  const Case cases[] = {
      {form->Edit3, 0, paste,
       "Поле a: «1" + QString(59, ' ') + "…" + QString(29, ' ') +
           "x» (всего 40000 символов) — не число"},
      // A text that fills the field may be the start of a longer one.
      {form->Edit4, 5, "1234567",
       "Поле n: «12345» — текст заполняет поле до предела в 5 символов"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.says.toStdString());
    const QString kept = c.edit->text();
    if (c.maxLength > 0)
      c.edit->setMaxLength(c.maxLength);
    Type(c.edit, c.text);
    EXPECT_EQ(c.edit->text(), c.text.left(c.edit->maxLength()));
    const auto boxes = watch.Expecting([&] { form->Button1->click(); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(c.says))
        << boxes[0].text.toStdString();
    Type(c.edit, kept);
  }
}

// Refused before the walk, as a field that is no number: the table stays
// as it was.
TEST_F(Window, StepThatCannotMoveXIsRefusedQuotingWhatWasTyped) {
  Compute();
  struct Case {
    QString h, says;
  };
  const Case cases[] = {
      {"0", "Шаг h = «0» не продвигает x вперёд от a = 0,1: шаг должен быть "
            "больше нуля."},
      {"1e-50", "Шаг h = «1e-50» не продвигает x вперёд от a = 0,1: в "
                "одинарной точности он становится нулём."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.h.toStdString());
    Type(form->Edit2, c.h);
    const auto boxes = watch.Expecting([&] { Compute(); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(c.says))
        << boxes[0].text.toStdString();
    EXPECT_EQ(form->StringGrid1->RowCount(), 11);
    EXPECT_EQ(Rows(), kDefaultRows);
    EXPECT_EQ(form->WalkState()->text(), "Строк: 10, вычисление завершено");
  }
}

TEST_F(Window, OverflowKeepsTheRowsBeforeIt) {
  Type(form->Edit3, "1e19");
  Type(form->Edit1, "4e19");
  Type(form->Edit2, "1,5e19");
  Type(form->Edit4, "1");
  const auto boxes = watch.Expecting([&] { Compute(); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith("Переполнение"))
      << boxes[0].text.toStdString();
  EXPECT_EQ(form->StringGrid1->RowCount(), 3);
  EXPECT_EQ(form->StringGrid1->Cells(0, 1), "1,0000E+19");
  EXPECT_EQ(form->StringGrid1->ShownText(0, 2), form->StringGrid1->Cells(0, 2));
  EXPECT_FALSE(form->StringGrid1->ShownText(0, 2).isEmpty());
}

// A walk of ten million rows, long enough for the progress dialog.
// Ten million rows of 10^5 terms each: rows keep coming for many minutes on
// any machine, so the walk is still running whenever a case acts on it.
void StartLongWalk(TForm1 &form) {
  form.Edit3->setText("0");
  form.Edit1->setText("1");
  form.Edit2->setText("0,0000001");
  form.Edit4->setText("100000");
  form.SetProgressDelay(0);
}

TEST_F(Window, CancelStopsTheWalkAndKeepsItsRows) {
  StartLongWalk(*form);
  int dialogs = 0;
  watch.OnOtherDialog([&](QWidget *dialog) {
    ++dialogs;
    auto *progress = qobject_cast<QProgressDialog *>(dialog);
    ASSERT_NE(progress, nullptr);
    const auto buttons = progress->findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "Отмена");
    EXPECT_EQ(QApplication::activeModalWidget(), dialog);
    // A title that fits, and nothing to minimise or maximise.
    EXPECT_EQ(dialog->windowTitle(), "Вычисление таблицы");
    EXPECT_FALSE(dialog->windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    // It stands over the table, clear of the fields and the buttons.
    for (QWidget *control : std::initializer_list<QWidget *>{
             form->Edit3, form->Edit4, form->Button1, form->Button2})
      EXPECT_FALSE(dialog->frameGeometry().intersects(
          QRect(form->mapToGlobal(control->pos()), control->size())))
          << control->objectName().toStdString();
    // Where a window manager minimises it anyway, it comes back.
    dialog->showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isMinimized(); }, 5000));
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->StringGrid1->RowCount() > 2; }, 10000));
    // The rows so far.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return progress->labelText().startsWith("Строк: ") &&
                 !progress->labelText().startsWith("Строк: 0\n");
        },
        10000))
        << progress->labelText().toStdString();
    buttons[0]->click();
    EXPECT_FALSE(form->Walking()) << "stopped at once";
  });
  form->Button1->click();
  EXPECT_EQ(form->WalkState()->text(), "идёт вычисление…");
  ASSERT_TRUE(WaitForWalk(*form));
  EXPECT_EQ(dialogs, 1);
  const int rows = form->StringGrid1->RowCount();
  // It names the rows and the x the walk was cancelled after, exactly.
  const QStringList state =
      form->WalkState()->text().split(", отменено после x = ");
  ASSERT_EQ(state.size(), 2) << form->WalkState()->text().toStdString();
  EXPECT_EQ(state[0], "Строк: " + QLocale().toString(rows - 1));
  EXPECT_EQ(QLocale().toFloat(state[1]), form->Table().Row(rows - 2).x);
  EXPECT_GT(rows, 2);
  EXPECT_LT(rows, 10000000);
  EXPECT_EQ(form->Table().Size(), rows - 1);
  EXPECT_EQ(form->StringGrid1->Cells(0, 1), "0,0");
  EXPECT_FALSE(form->StringGrid1->Cells(3, rows - 1).isEmpty());
  // The view knows the last row too.
  EXPECT_EQ(form->StringGrid1->ShownText(3, rows - 1),
            form->StringGrid1->Cells(3, rows - 1));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr)
      << "the dialog is gone with the walk";
  QTest::qWait(50);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(form->StringGrid1->RowCount(), rows) << "and nothing came after";
}

// What the progress dialog writes: the share done, moving from the first
// rows of a walk of hours on, and the time left at the rate so far.
TEST(Progress, TellsTheShareDoneAndTheTimeLeft) {
  struct Share {
    double fraction;
    const char *text;
  };
  const Share shares[] = {
      {0, "0,00 %"},      {2e-5, "0,00 %"},  {1.5e-4, "0,01 %"},
      {0.0099, "0,99 %"}, {0.0123, "1,2 %"}, {0.99999, "99,9 %"},
      {1, "100,0 %"},     {1.5, "100,0 %"},  {-1, "0,00 %"},
  };
  for (const Share &c : shares)
    EXPECT_EQ(PercentText(c.fraction).replace(QChar(0xA0), ' '), c.text)
        << c.fraction;
  struct Left {
    qint64 elapsedMs;
    double fraction;
    const char *text;
  };
  const Left lefts[] = {
      {500, 0.04, "Осталось: оценивается…"}, // too early for a rate
      {5000, 0, "Осталось: оценивается…"},   // nothing done yet
      {500, 0.05, "Осталось: около 10 с"},   // a twentieth tells the rate
      {300, 0.999, "Осталось: около 1 с"},   // never unknown at the end
      {2000, 0.5, "Осталось: около 2 с"},
      {1000, 0.9999, "Осталось: около 1 с"},
      {10000, 0.1, "Осталось: около 1 мин 30 с"},
      {12000, 0.1, "Осталось: около 1 мин 50 с"},
      {20000, 0.1, "Осталось: около 3 мин"},
      {60000, 0.05, "Осталось: около 19 мин"},
      {60000, 0.01, "Осталось: около 1 ч 39 мин"},
  };
  for (const Left &c : lefts)
    EXPECT_EQ(TimeLeftText(c.elapsedMs, c.fraction), c.text)
        << c.elapsedMs << " ms, " << c.fraction;
}

TEST_F(Window, ClickOrEnterDuringAWalkStartsNothing) {
  StartLongWalk(*form);
  form->SetProgressDelay(60000);
  form->Button1->click();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return form->StringGrid1->RowCount() > 1000; }, 30000));
  // A second walk would cut the table back to two rows and begin again.
  const int rowsSoFar = form->StringGrid1->RowCount();
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  QTest::keyClick(form->Edit3, Qt::Key_Return);
  EXPECT_EQ(form->StringGrid1->RowCount(), rowsSoFar);
  QTest::qWait(30);
  EXPECT_GE(form->StringGrid1->RowCount(), rowsSoFar);
  EXPECT_TRUE(form->Walking());
  form->close();
}

TEST_F(Window, CancelReachesIntoARowOfManyTerms) {
  // One row of 2^31 - 1 terms takes most of a minute, on the one worker.
  form->SetWalkThreads(1);
  Type(form->Edit3, "1");
  Type(form->Edit1, "1");
  Type(form->Edit4, "2147483647");
  form->SetProgressDelay(0);
  int dialogs = 0;
  watch.OnOtherDialog([&](QWidget *dialog) {
    ++dialogs;
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
      button->click();
  });
  Compute();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(form->StringGrid1->RowCount(), 2);
  // The worker has left the row: the next walk gets it at once.
  watch.OnOtherDialog(nullptr);
  form->SetProgressDelay(60000);
  Type(form->Edit3, "0,1");
  Type(form->Edit4, "10");
  form->Button1->click();
  ASSERT_TRUE(WaitForWalk(*form, 10000)) << "the worker is still in the row";
  EXPECT_EQ(Rows(), kDefaultRows);
}

TEST_F(Window, ClosingDuringAWalkStopsItAndClosesTheWindow) {
  StartLongWalk(*form);
  watch.OnOtherDialog([&](QWidget *) {
    form->close();
    EXPECT_FALSE(form->Walking()) << "stopped with the close";
  });
  form->Button1->click();
  ASSERT_TRUE(WaitForWalk(*form));
  EXPECT_LT(form->StringGrid1->RowCount(), 10000000);
  QTest::qWait(20);
  EXPECT_FALSE(form->isVisible());
}

// Other events go on while a walk runs, a slow one included: a timer keeps
// ticking all through, before and after a 200 ms event, and the table keeps
// growing meanwhile. How evenly it ticks is measured in bench/.
TEST_F(Window, EventLoopRunsAllThroughAWalk) {
  StartLongWalk(*form);
  form->SetProgressDelay(60000);
  int ticks = 0, ticksAfterSlow = -1, rowsAtSlow = 0;
  bool walkingAtEveryTick = true;
  QEventLoop loop;
  QTimer ticker;
  ticker.setInterval(10);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    ++ticks;
    walkingAtEveryTick = walkingAtEveryTick && form->Walking();
    if (ticks == 10) { // a slow event, once rows are coming
      rowsAtSlow = form->StringGrid1->RowCount();
      QThread::msleep(200);
      ticksAfterSlow = 0;
    } else if (ticksAfterSlow >= 0 && ++ticksAfterSlow >= 30 &&
               form->StringGrid1->RowCount() > rowsAtSlow) {
      loop.quit();
    }
  });
  form->Button1->click();
  ticker.start();
  QTimer::singleShot(60000, &loop, &QEventLoop::quit); // a hang guard
  loop.exec();
  ticker.stop();
  EXPECT_GE(ticksAfterSlow, 30) << "the timer stopped ticking";
  EXPECT_GT(form->StringGrid1->RowCount(), rowsAtSlow)
      << "the table stopped growing";
  EXPECT_TRUE(walkingAtEveryTick)
      << "the walk ended: the case needs a longer one";
  form->close();
}

TEST_F(Window, ExitClosesTheWindow) {
  Compute();
  QTest::mouseClick(form->Button2, Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());
}

// What reaches the boundary, from a handler or from an event that Qt
// delivers, is shown in Russian and stops there.
TEST_F(Window, ErrorsStopAtTheBoundaryAndShowInRussian) {
  struct Case {
    const char *name;
    std::function<void()> raise;
    QString says;
  };
  const Case cases[] = {
      {"out of memory", [] { throw std::bad_alloc(); },
       "Недостаточно памяти: действие не выполнено."},
      {"out of memory with a message",
       [] { throw EOutOfMemory("Недостаточно памяти для строк"); },
       "Недостаточно памяти для строк"},
      {"not a std::exception", [] { throw 42; }, "Неизвестная ошибка"},
      {"markup as typed", [] { throw EConvertError("«<b>1</b>»"); },
       "«<b>1</b>»"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto fromHandler = watch.Expecting([&] { form->Handle(c.raise); });
    ASSERT_EQ(fromHandler.size(), 1u);
    EXPECT_EQ(fromHandler[0].text, c.says);
    EXPECT_EQ(fromHandler[0].format, Qt::PlainText);
    EXPECT_EQ(fromHandler[0].parent, form.get());
    // Through Qt's event delivery: notify() catches it.
    const auto fromEvent = watch.Expecting([&] {
      QTimer::singleShot(0, form.get(), c.raise);
      QTest::qWait(30);
    });
    ASSERT_EQ(fromEvent.size(), 1u);
    EXPECT_EQ(fromEvent[0].text, c.says);
    EXPECT_TRUE(MemoryReserveHeld()) << "taken again after the message";
  }
  // The window goes on.
  Compute();
  EXPECT_EQ(Rows(), kDefaultRows);
}

TEST(Entry, ShowsWhatEscapesStartUpAndReturnsZero) {
  DialogWatch watch;
  int status = -1;
  const auto boxes = watch.Expecting([&] {
    status = Application->Execute(
        [] { throw std::runtime_error("Сбой при запуске"); });
  });
  EXPECT_EQ(status, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Сбой при запуске");
  const auto others =
      watch.Expecting([&] { status = Application->Execute([] { throw 42; }); });
  EXPECT_EQ(status, 0);
  ASSERT_EQ(others.size(), 1u);
  EXPECT_EQ(others[0].text, "");
}

} // namespace
