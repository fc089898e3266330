// The window when memory runs out, under a comma locale. The case runs in a
// child process (tests/childcase.h) that limits its own address space
// (RLIMIT_AS) and then walks more rows than fit.
//
// Builds with AddressSanitizer or ThreadSanitizer skip these cases: their
// run time reserves terabytes of address space up front.

#include "tabulation/rowtexts.h"
#include "tabulation/series.h"
#include "tests/childcase.h"
#include "tests/dialogwatch.h"
#include "tests/walkwait.h"
#include "ui/Unit1.h"
#include "ui/plotwindow.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QTest>

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SANITIZED_BUILD 1
#endif
#endif

namespace {

// Address space the child may take beyond what it holds when the case
// starts: less than the 280 MB that 33 million rows need and the window's
// headroom together.
constexpr long kHeadroomBytes = 600L << 20;

long VmSizeBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0)
      return std::strtol(line.c_str() + 7, nullptr, 10) * 1024;
  return 0;
}

void LimitAddressSpace() {
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = static_cast<rlim_t>(VmSizeBytes() + kHeadroomBytes);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
}

std::int64_t SerialRowCount(float a, float b, float h, std::int32_t n) {
  SeriesWalk walk(a, b, h, n);
  TSeriesRow row{};
  while (walk.Next(row)) {
  }
  return walk.Rows();
}

// The four texts of row `index` (from 0) of a serial walk.
QStringList SerialRowTexts(float a, float b, float h, std::int32_t n,
                           std::int64_t index) {
  SeriesWalk walk(a, b, h, n);
  TSeriesRow row{};
  for (std::int64_t i = 0; i <= index; ++i)
    if (!walk.Next(row))
      return {};
  QStringList texts;
  for (const std::string &text : CellTexts(row, ","))
    texts << QString::fromStdString(text);
  return texts;
}

QStringList GridRow(const TForm1 &form, int r) {
  QStringList cells;
  for (int c = 0; c < 4; ++c)
    cells << form.StringGrid1->Cells(c, r);
  return cells;
}

// The number after the last ": " of a message.
int CountIn(const QString &message) {
  const qsizetype at = message.lastIndexOf(": ");
  bool ok = false;
  const int count = message.mid(at + 2).remove('.').toInt(&ok);
  return ok ? count : -1;
}

// The grid's view in this build keeps a header section for every row it
// shows, memory of its own that is no part of these cases: the view is taken
// off the grid's rows, which the grid itself still holds and answers for.
void LeaveTheViewOut(TForm1 &form) {
  if (auto *view = qobject_cast<QAbstractItemView *>(form.StringGrid1))
    view->setModel(nullptr);
}

void Click(TForm1 &form) {
  form.Button1->click();
  WaitForWalk(form);
}

// 33 554 433 rows: 280 MB of rows alone.
void WalkThatCannotFit() {
  DialogWatch watch;
  TForm1 form;
  form.show();
  LeaveTheViewOut(form);
  QTest::qWait(20);
  LimitAddressSpace();
  form.Edit3->setText("-0,25");
  form.Edit1->setText("0,25");
  form.Edit2->setText("0,000000016");
  form.Edit4->setText("1");
  const auto boxes = watch.Expecting([&] { Click(form); });
  ASSERT_EQ(boxes.size(), 1u);
  const QString &message = boxes[0].text;
  SCOPED_TRACE(message.toStdString());
  EXPECT_TRUE(message.startsWith("Недостаточно памяти"));
  EXPECT_EQ(boxes[0].parent, &form);

  // Every row the table kept is whole, the last one too.
  const int kept = CountIn(message);
  ASSERT_GT(kept, 1000000);
  ASSERT_LT(kept, 33554433);
  EXPECT_EQ(form.StringGrid1->RowCount(), kept + 1);
  EXPECT_EQ(form.Table().Size(), kept);
  const QStringList last = GridRow(form, kept);
  for (const QString &cell : last)
    EXPECT_FALSE(cell.isEmpty());
  EXPECT_EQ(last, SerialRowTexts(-0.25f, 0.25f, 0.000000016f, 1, kept - 1));

  // The plot of a full memory either opens or says why it cannot.
  const auto plotBoxes = watch.Expecting([&] {
    QTest::keyClick(form.StringGrid1, Qt::Key_F2);
    QTest::qWait(50);
  });
  ASSERT_LE(plotBoxes.size(), 1u);
  if (!plotBoxes.empty()) {
    EXPECT_TRUE(plotBoxes[0].text.startsWith("Недостаточно памяти"))
        << plotBoxes[0].text.toStdString();
  }
  if (form.Plot() != nullptr)
    form.Plot()->close();

  // The window goes on: a small walk frees the big one's rows first...
  form.Edit3->setText("0,1");
  form.Edit1->setText("1,0");
  form.Edit2->setText("0,1");
  form.Edit4->setText("10");
  EXPECT_TRUE(watch.Expecting([&] { Click(form); }).empty());
  EXPECT_EQ(form.StringGrid1->RowCount(), 11);
  EXPECT_EQ(form.Table().Size(), 10);
  EXPECT_EQ(GridRow(form, 10).join(' '), "1,0 0,438825 0,437643 0,001182");

  // ... so that a walk of about half as many rows fits again.
  const auto half = SerialRowCount(0.0f, 0.125f, 0.000000016f, 1);
  ASSERT_LT(half, kept);
  form.Edit3->setText("0");
  form.Edit1->setText("0,125");
  form.Edit2->setText("0,000000016");
  form.Edit4->setText("1");
  EXPECT_TRUE(watch.Expecting([&] { Click(form); }).empty());
  EXPECT_EQ(form.Table().Size(), half);
  EXPECT_EQ(form.StringGrid1->RowCount(), half + 1);
}

const bool registered =
    RegisterChildCase("WalkThatCannotFit", WalkThatCannotFit);

TEST(OutOfMemory, WalkStopsWithAMessageKeepsWholeRowsAndTheWindowGoesOn) {
#ifdef SANITIZED_BUILD
  GTEST_SKIP() << "a sanitizer's run time reserves the address space";
#endif
  RunChildCase("WalkThatCannotFit");
}

} // namespace
