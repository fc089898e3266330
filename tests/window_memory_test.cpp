// The window when memory runs out, under a comma locale. Each case runs in a
// child process (tests/childcase.h) and walks more rows than fit.
//
// The first gives the window a small budget through the seam of
// ui/forms/memorybudget.h, with the address space unlimited: the walk must
// stop at the budget, keep whole rows and leave the window working. The
// second limits the real address space (RLIMIT_AS) and sets the process up
// so that Qt must start new threads once the rows have taken what the budget
// allows: nothing may crash or hang, and every message is Russian. Builds
// with AddressSanitizer or ThreadSanitizer skip the second: their run time
// reserves terabytes of address space up front.

#include "tabulation/rowtexts.h"
#include "tabulation/series.h"
#include "tests/support/childcase.h"
#include "tests/support/dialogwatch.h"
#include "tests/support/guimain.h"
#include "tests/support/probes.h"
#include "tests/support/walkwait.h"
#include "ui/Unit1.h"
#include "ui/forms/memorybudget.h"
#include "ui/plot/plotwindow.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <sys/resource.h>

#include <cstdio>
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

const char *const kSuiteLocale = "ru_RU.UTF-8";

namespace {

#ifdef SANITIZED_BUILD
constexpr int kSlack = 3;
#else
constexpr int kSlack = 5;
#endif

long VmSizeBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0)
      return std::strtol(line.c_str() + 7, nullptr, 10) * 1024;
  return 0;
}

// Address space the child may take beyond what it holds when it limits it:
// far less than the longest walk's rows need beside the window's headroom.
// SERIES_TABLE_ROOM_MB sets another, for a campaign over several rooms.
long RoomBytes() {
  const char *megabytes = std::getenv("SERIES_TABLE_ROOM_MB");
  return (megabytes != nullptr ? std::atol(megabytes) : 400L) << 20;
}

void LimitAddressSpace() {
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = static_cast<rlim_t>(VmSizeBytes() + RoomBytes());
  ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
}

// The small budget: room for the headroom, what rows leave for late
// actions, and 200 MB beyond what the process held when the budget was set.
long budgetBase = 0;
std::int64_t SmallRoom() {
  return budgetBase + WindowHeadroom() + kLateActionBytes + (200L << 20) -
         VmSizeBytes();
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
  return GridRow(*form.StringGrid1, r);
}

// The number after the last ": " of a message.
int CountIn(const QString &message) {
  const qsizetype at = message.lastIndexOf(": ");
  bool ok = false;
  const int count = message.mid(at + 2).remove('.').toInt(&ok);
  return ok ? count : -1;
}

void Click(TForm1 &form) {
  form.Button1->click();
  WaitForWalk(form);
}

void SetFields(TForm1 &form, const char *a, const char *b, const char *h,
               const char *n) {
  form.Edit3->setText(a);
  form.Edit1->setText(b);
  form.Edit2->setText(h);
  form.Edit4->setText(n);
}

// The longest walk there is: h just above 2^-24 moves x by one unit of the
// last place until x reaches 2, where it stops moving, 50 331 648 rows and
// 400 MB of rows alone.
constexpr float kBigA = -2.0f, kBigB = 3.0f, kBigH = 5.9604652e-8f;
constexpr int kBigRows = 50331648;
void SetBigWalk(TForm1 &form) {
  SetFields(form, "-2", "3", "5,9604652e-8", "1");
}

// A message for the user: Russian words, and no system error text in any
// language ("Resource temporarily unavailable", "std::bad_alloc").
bool IsRussian(const QString &text) {
  static const QRegularExpression cyrillic("\\p{Cyrillic}{4,}");
  static const QRegularExpression latinWord("[A-Za-z_:]{5,}");
  return cyrillic.match(text).hasMatch() && !latinWord.match(text).hasMatch();
}

// The big walk stops with one message that names the rows kept, and every
// row kept is whole and right, the last one too, and there are at least
// `least` of them. Returns how many.
int ExpectStoppedWithWholeRows(TForm1 &form, DialogWatch &watch,
                               int least = 1000000) {
  SetBigWalk(form);
  const auto boxes = watch.Expecting([&] { Click(form); });
  EXPECT_EQ(boxes.size(), 1u);
  if (boxes.empty())
    return -1;
  const QString &message = boxes[0].text;
  SCOPED_TRACE(message.toStdString());
  EXPECT_TRUE(message.startsWith("Недостаточно памяти"));
  EXPECT_EQ(boxes[0].parent, &form);
  const int kept = CountIn(message);
  EXPECT_GE(kept, least);
  EXPECT_LT(kept, kBigRows);
  EXPECT_EQ(form.StringGrid1->RowCount(), kept + 1);
  EXPECT_EQ(form.Table().Size(), kept);
  EXPECT_EQ(form.WalkState()->text().replace(QChar(0xA0), ' '),
            "Строк: " + QLocale().toString(kept).replace(QChar(0xA0), ' ') +
                ", остановлено: не хватило памяти");
  const QStringList last = GridRow(form, kept);
  for (const QString &cell : last)
    EXPECT_FALSE(cell.isEmpty());
  EXPECT_EQ(last, SerialRowTexts(kBigA, kBigB, kBigH, 1, kept - 1));
  return kept;
}

// The late actions on a table that took all the rows may have: each either
// works or says in Russian why it cannot; none crashes or hangs.
void LateActionsOnAFullTable(TForm1 &form, DialogWatch &watch,
                             const QString &folder) {
  // A copy of the whole table: text the memory can hold, or a refusal in
  // words (on a table of millions of rows).
  const auto copyBoxes = watch.Expecting([&] {
    QTest::keyClick(form.StringGrid1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.StringGrid1, Qt::Key_C, Qt::ControlModifier);
    WaitForCopy(form);
  });
  ASSERT_LE(copyBoxes.size(), 1u);
  if (copyBoxes.empty()) {
    EXPECT_EQ(QGuiApplication::clipboard()->text().count('\n'),
              form.Table().Size() + 1);
  } else {
    EXPECT_TRUE(copyBoxes[0].text.startsWith("Выделено слишком много ячеек"))
        << copyBoxes[0].text.toStdString();
  }
  if (form.Table().Size() > 5000000) {
    EXPECT_EQ(copyBoxes.size(), 1u) << "gigabytes of text on the clipboard";
  }

  // The plot of the rows opens: its points fit into what the rows left.
  const auto plotBoxes = watch.Expecting([&] {
    form.Handle([&] { form.ShowPlot(); });
    QTest::qWait(50);
  });
  for (const SeenBox &box : plotBoxes)
    EXPECT_TRUE(IsRussian(box.text)) << box.text.toStdString();
  if (plotBoxes.empty()) {
    ASSERT_NE(form.Plot(), nullptr);
    EXPECT_TRUE(form.Plot()->isVisible());
    form.Plot()->grab();
    form.Plot()->close();
  }

  // Saving a few cells writes them.
  form.StringGrid1->Select({0, 1}, {3, 100});
  const QString file = QDir(folder).filePath("rows.tsv");
  form.SetFileNameQuestion([file] { return file; });
  const auto saveBoxes = watch.Expecting([&] {
    form.Handle([&] { form.SaveTable(); });
    WaitForSave(form);
  });
  for (const SeenBox &box : saveBoxes)
    EXPECT_TRUE(IsRussian(box.text)) << box.text.toStdString();
  if (saveBoxes.empty()) {
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().count('\n'), 100);
  }
}

// The window goes on: a small walk frees the big one's rows first.
void SmallWalkAfterwards(TForm1 &form, DialogWatch &watch) {
  SetFields(form, "0,1", "1,0", "0,1", "10");
  EXPECT_TRUE(watch.Expecting([&] { Click(form); }).empty());
  EXPECT_EQ(form.StringGrid1->RowCount(), 11);
  EXPECT_EQ(form.Table().Size(), 10);
  EXPECT_EQ(GridRow(form, 10).join(' '), "1,0 0,438825 0,437643 0,001182");
}

void WalkAtTheBudget() {
  DialogWatch watch;
  QTemporaryDir folder;
  TForm1 form;
  form.show();
  Click(form); // the engine's threads are there before the budget is set
  budgetBase = VmSizeBytes();
  SetMemoryRoomSource(SmallRoom);
  const int kept = ExpectStoppedWithWholeRows(form, watch);
  SmallWalkAfterwards(form, watch);
  // The rows' memory went back: the big walk keeps about as many again. Not
  // exactly: the stacks of threads that came and went meanwhile stay mapped
  // in glibc's cache, 8 MB each, and under a sanitizer its allocator holds
  // freed memory back for a while.
  const int again = ExpectStoppedWithWholeRows(form, watch);
  EXPECT_GT(again, kept - kept / kSlack);
  LateActionsOnAFullTable(form, watch, folder.path());
  SmallWalkAfterwards(form, watch);
  SetMemoryRoomSource(nullptr);
}

// Under a real address-space limit, with Qt made to start threads late:
// glibc keeps no stacks of ended threads (the parent sets its tunable) and
// Qt's pool lets idle threads go after 100 ms, so every paint that splits
// its fill over the pool needs new threads once the rows have filled what
// the budget allows.
void WalkUnderAnAddressSpaceLimit() {
  DialogWatch watch;
  QTemporaryDir folder;
  QThreadPool::globalInstance()->setExpiryTimeout(100);
  TForm1 form;
  form.show();
  Click(form); // the engine's threads are there before the limit is set
  LimitAddressSpace();
  // In a small room the headroom leaves the rows little.
  const int kept = ExpectStoppedWithWholeRows(form, watch, 1);
  std::printf("rows kept in %ld MB of room: %d\n", RoomBytes() >> 20, kept);
  QTest::qWait(300); // the pool's threads expire
  form.resize(1200, 900);
  form.repaint();
  form.grab();
  LateActionsOnAFullTable(form, watch, folder.path());
  QTest::qWait(300);
  SmallWalkAfterwards(form, watch);
  form.close();
}

const bool registered = RegisterChildCase("WalkAtTheBudget", WalkAtTheBudget) &&
                        RegisterChildCase("WalkUnderAnAddressSpaceLimit",
                                          WalkUnderAnAddressSpaceLimit);

TEST(OutOfMemory, WalkStopsAtTheBudgetKeepsWholeRowsAndTheWindowGoesOn) {
  RunChildCase("WalkAtTheBudget");
}

TEST(OutOfMemory, AFullAddressSpaceNeitherCrashesNorHangsTheWindow) {
#ifdef SANITIZED_BUILD
  GTEST_SKIP() << "a sanitizer's run time reserves the address space";
#endif
  RunChildCase("WalkUnderAnAddressSpaceLimit", 90000,
               {{"GLIBC_TUNABLES", "glibc.pthread.stack_cache_size=0"}});
}

} // namespace
