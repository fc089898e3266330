// The window when memory runs out, under a comma locale. Each case runs in a
// child process (tests/childcase.h) and walks more rows than fit.
//
// The first gives the window a small budget through the seam of
// ui/forms/memorybudget.h, with the address space unlimited: the walk must
// stop at the budget, keep whole rows and leave the window working, and the
// same walk again keeps as many rows.
//
// The others run under a real limit, set up so that Qt must start new
// threads once the rows have taken what the budget allows: glibc keeps no
// stacks of ended threads (the parent sets its tunable) and Qt's pool lets
// idle threads go after 100 ms. The limit is an address-space limit
// (RLIMIT_AS) SERIES_TABLE_ROOM_MB beyond what the child holds once its walk
// engine is up, or a memory control group that the child joins
// (SERIES_TABLE_CGROUP), after which it fills SERIES_TABLE_CACHE_MB of clean
// page cache there. Each of three sequences walks the longest walk, which
// stops at the budget or, in a large room, runs to its end, and then:
//   LateActions     copies everything, opens the plot maximised, saves cells;
//   GrowAndRepaint  three times lets the pool's threads expire, grows the
//                   window to 1200 x 900, repaints it and opens the plot;
//   WalkAgain       walks 10 rows, and the longest walk again, which keeps
//                   as many rows within two chunks of the table, then the
//                   late actions;
// and ends with a 10-row walk whose copy, plot and save all work. Nothing may
// crash or hang, every message is Russian, and every row kept is right.
// tools/memory-campaign runs the sequences at many rooms. Builds with
// AddressSanitizer or ThreadSanitizer skip the real limits: their run time
// reserves terabytes of address space up front and holds freed memory back.

#include "table/rowstore.h"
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

#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SANITIZED_BUILD 1
#endif
#endif

const char *const kSuiteLocale = "ru_RU.UTF-8";

namespace {

// A size /proc/self/status gives, such as VmSize or VmPeak.
long StatusBytes(const std::string &field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0)
      return std::strtol(line.c_str() + field.size() + 1, nullptr, 10) * 1024;
  return 0;
}

long VmSizeBytes() { return StatusBytes("VmSize"); }

long MegabytesFrom(const char *variable, long otherwise) {
  const char *megabytes = std::getenv(variable);
  return megabytes != nullptr ? std::atol(megabytes) : otherwise;
}

// Address space the child may take beyond what it holds when it limits it;
// 0 for none.
long RoomBytes() { return MegabytesFrom("SERIES_TABLE_ROOM_MB", 300) << 20; }

void LimitAddressSpace() {
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = static_cast<rlim_t>(VmSizeBytes() + RoomBytes());
  ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
}

// A folder whose files' pages are page cache the kernel can reclaim: not a
// tmpfs, whose pages are memory in use.
QString CacheFolder() {
  struct statfs fs {};
  if (statfs(QDir::tempPath().toLocal8Bit().constData(), &fs) == 0 &&
      fs.f_type == TMPFS_MAGIC)
    return QDir::currentPath();
  return QDir::tempPath();
}

// Joins the memory control group SERIES_TABLE_CGROUP names, if any, and
// fills SERIES_TABLE_CACHE_MB of clean page cache there: a file written and
// flushed, which stays until `cache` goes, and read again
// SERIES_TABLE_CACHE_READS times.
void JoinControlGroup(QTemporaryDir &cache) {
  if (const char *group = std::getenv("SERIES_TABLE_CGROUP")) {
    std::ofstream procs(std::string(group) + "/cgroup.procs");
    procs << getpid() << std::flush;
    ASSERT_TRUE(procs.good()) << "cannot join " << group;
  }
  const long megabytes = MegabytesFrom("SERIES_TABLE_CACHE_MB", 0);
  if (megabytes <= 0)
    return;
  QFile file(QDir(cache.path()).filePath("cache"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const QByteArray block(1 << 20, 'c');
  for (long i = 0; i < megabytes; ++i)
    ASSERT_EQ(file.write(block), block.size());
  ASSERT_TRUE(file.flush());
  ASSERT_EQ(fdatasync(file.handle()), 0);
  // Read again, SERIES_TABLE_CACHE_READS times, its pages are on the active
  // list: cache the kernel reclaims all the same.
  for (long read = MegabytesFrom("SERIES_TABLE_CACHE_READS", 0); read > 0;
       --read) {
    QFile again(file.fileName());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    while (!again.read(1 << 20).isEmpty()) {
    }
  }
}

// The small budget, as a limit of address space would set it: room for the
// headroom, what rows leave for late actions, and 200 MB beyond what the
// process held when the budget was set.
long budgetLimit = 0;
std::int64_t SmallRoom() { return budgetLimit - VmSizeBytes(); }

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

// A message box before the walks that are compared: its fonts, loaded at
// the first one, stay.
void FirstMessageBox(TForm1 &form, DialogWatch &watch) {
  SetFields(form, "a", "1,0", "0,1", "10");
  EXPECT_EQ(watch.Expecting([&] { Click(form); }).size(), 1u);
  SetFields(form, "0,1", "1,0", "0,1", "10");
}

// The longest walk there is: h just above 2^-24 moves x by one unit of the
// last place until x reaches 2, where it stops moving, 50 331 648 rows and
// 428 MB of rows alone.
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

QString StateLine(const TForm1 &form) {
  return form.WalkState()->text().replace(QChar(0xA0), ' ');
}

QString RowsText(int rows) {
  return QLocale().toString(rows).replace(QChar(0xA0), ' ');
}

// The big walk ends with one message: stopped for memory, naming the rows
// the table kept, or, where they all fit, at its end where x stops moving.
// Every row kept is whole and right, the last one too, and there are at
// least `least` of them. Returns how many.
int ExpectWholeRowsKept(TForm1 &form, DialogWatch &watch, int least) {
  SetBigWalk(form);
  const auto boxes = watch.Expecting([&] { Click(form); });
  EXPECT_EQ(boxes.size(), 1u);
  if (boxes.empty())
    return -1;
  const QString &message = boxes[0].text;
  SCOPED_TRACE(message.toStdString());
  EXPECT_EQ(boxes[0].parent, &form);
  EXPECT_TRUE(IsRussian(message));
  int kept = kBigRows;
  if (message.startsWith("Недостаточно памяти")) {
    EXPECT_TRUE(message.contains("вычисление остановлено, в таблице строк: "));
    kept = CountIn(message);
    EXPECT_LT(kept, kBigRows);
    EXPECT_EQ(StateLine(form),
              "Строк: " + RowsText(kept) + ", остановлено: не хватило памяти");
  } else {
    EXPECT_TRUE(message.contains("x перестаёт расти"));
    EXPECT_TRUE(StateLine(form).startsWith("Строк: " + RowsText(kBigRows) +
                                           ", остановлено ошибкой"));
  }
  EXPECT_GE(kept, least);
  EXPECT_EQ(form.StringGrid1->RowCount(), kept + 1);
  EXPECT_EQ(form.Table().Size(), kept);
  if (kept > 0) {
    const QStringList last = GridRow(form, kept);
    for (const QString &cell : last)
      EXPECT_FALSE(cell.isEmpty());
    EXPECT_EQ(last, SerialRowTexts(kBigA, kBigB, kBigH, 1, kept - 1));
  }
  return kept;
}

// The plot opens, maximised, and paints; or it says in Russian why not.
void OpenPlot(TForm1 &form, DialogWatch &watch, bool mustOpen) {
  const auto boxes = watch.Expecting([&] {
    form.Handle([&] { form.ShowPlot(); });
    QTest::qWait(50);
  });
  for (const SeenBox &box : boxes)
    EXPECT_TRUE(IsRussian(box.text)) << box.text.toStdString();
  if (mustOpen) {
    EXPECT_TRUE(boxes.empty());
  }
  if (boxes.empty()) {
    ASSERT_NE(form.Plot(), nullptr);
    EXPECT_TRUE(form.Plot()->isVisible());
    form.Plot()->showMaximized();
    QTest::qWait(50);
    form.Plot()->grab();
    form.Plot()->close();
  }
}

// Saves the selection to `file`; its lines, or -1 when a message said why
// not (in Russian).
int SaveSelection(TForm1 &form, DialogWatch &watch, const QString &file) {
  form.SetFileNameQuestion([file] { return SaveChoice{file, false}; });
  const auto boxes = watch.Expecting([&] {
    form.Handle([&] { form.SaveTable(); });
    WaitForSave(form);
  });
  for (const SeenBox &box : boxes)
    EXPECT_TRUE(IsRussian(box.text)) << box.text.toStdString();
  if (!boxes.empty())
    return -1;
  QFile saved(file);
  if (!saved.open(QIODevice::ReadOnly))
    return -1;
  return static_cast<int>(saved.readAll().count('\n'));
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

  // The plot of the rows: its points fit into what the rows left.
  OpenPlot(form, watch, false);

  // Saving a few cells writes them, or says why not.
  form.StringGrid1->Select({0, 1}, {3, 100});
  const int lines =
      SaveSelection(form, watch, QDir(folder).filePath("rows.tsv"));
  if (lines >= 0) {
    EXPECT_EQ(lines, 100);
  }
}

// The window goes on: a small walk frees the big one's rows first, and its
// copy, plot and save all work.
void SmallWalkAfterwards(TForm1 &form, DialogWatch &watch,
                         const QString &folder) {
  QTest::qWait(300); // the pool's threads expire
  SetFields(form, "0,1", "1,0", "0,1", "10");
  EXPECT_TRUE(watch.Expecting([&] { Click(form); }).empty());
  EXPECT_EQ(form.StringGrid1->RowCount(), 11);
  EXPECT_EQ(form.Table().Size(), 10);
  EXPECT_EQ(GridRow(form, 10).join(' '), "1,0 0,438825 0,437643 0,001182");
  EXPECT_TRUE(
      watch
          .Expecting([&] {
            QTest::keyClick(form.StringGrid1, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(form.StringGrid1, Qt::Key_C, Qt::ControlModifier);
            WaitForCopy(form);
          })
          .empty());
  EXPECT_EQ(QGuiApplication::clipboard()->text().count('\n'), 11);
  OpenPlot(form, watch, true);
  EXPECT_EQ(SaveSelection(form, watch, QDir(folder).filePath("small.tsv")), 11);
}

void WalkAtTheBudget() {
  DialogWatch watch;
  QTemporaryDir folder;
  TForm1 form;
  form.show();
  Click(form); // the engine's threads are there before the budget is set
  FirstMessageBox(form, watch);
  budgetLimit =
      VmSizeBytes() + WindowHeadroom() + kLateActionBytes + (200L << 20);
  SetMemoryRoomSource(SmallRoom);
  const int kept = ExpectWholeRowsKept(form, watch, 1000000);
  SetFields(form, "0,1", "1,0", "0,1", "10");
  EXPECT_TRUE(watch.Expecting([&] { Click(form); }).empty());
  // The rows' memory went back: the big walk keeps as many again, within a
  // chunk or two; under a sanitizer its allocator holds freed memory back
  // for a while.
  const int again = ExpectWholeRowsKept(form, watch, 1000000);
#ifdef SANITIZED_BUILD
  EXPECT_GT(again, kept - kept / 3);
#else
  EXPECT_NEAR(again, kept, 2 * RowStore::kChunkRows);
#endif
  LateActionsOnAFullTable(form, watch, folder.path());
  SmallWalkAfterwards(form, watch, folder.path());
  SetMemoryRoomSource(nullptr);
}

// The window of a sequence under a real limit, its engine's threads there
// before the limit is set.
struct Limited {
  DialogWatch watch;
  QTemporaryDir folder;
  QTemporaryDir cache{CacheFolder() + "/series-table-cache-XXXXXX"};
  TForm1 form;

  explicit Limited(bool messageFirst = false) {
    QThreadPool::globalInstance()->setExpiryTimeout(100);
    form.show();
    Click(form);
    if (messageFirst)
      FirstMessageBox(form, watch);
    JoinControlGroup(cache);
    if (RoomBytes() > 0)
      LimitAddressSpace();
  }
  // The longest walk: at least SERIES_TABLE_LEAST_ROWS rows are kept, one
  // in any room.
  int BigWalk(const char *what) {
    const char *least = std::getenv("SERIES_TABLE_LEAST_ROWS");
    const int kept = ExpectWholeRowsKept(
        form, watch, least != nullptr ? std::atoi(least) : 1);
    std::printf("%s: %d\n", what, kept);
    // Under an address-space limit, what the budget held back when it cut
    // the rows; and at the end what the sequence never took of it.
    if (RoomBytes() > 0)
      std::printf("held back MB: %.1f\n",
                  double(AddressLimit() - VmSizeBytes()) / (1 << 20));
    std::fflush(stdout);
    return kept;
  }
  ~Limited() {
    if (RoomBytes() > 0)
      std::printf("never taken MB: %.1f\n",
                  double(AddressLimit() - StatusBytes("VmPeak")) / (1 << 20));
    std::fflush(stdout);
  }
  static long AddressLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    return static_cast<long>(limit.rlim_cur);
  }
};

void LateActions() {
  Limited limited;
  limited.BigWalk("rows kept");
  LateActionsOnAFullTable(limited.form, limited.watch, limited.folder.path());
  SmallWalkAfterwards(limited.form, limited.watch, limited.folder.path());
  limited.form.close();
}

void GrowAndRepaint() {
  Limited limited;
  TForm1 &form = limited.form;
  limited.BigWalk("rows kept");
  for (int i = 0; i < 3; ++i) {
    QTest::qWait(300); // the pool's threads expire
    form.resize(1200, 900);
    form.repaint();
    form.grab();
    OpenPlot(form, limited.watch, false);
    form.resize(form.minimumSize());
  }
  SmallWalkAfterwards(form, limited.watch, limited.folder.path());
  form.close();
}

void WalkAgain() {
  Limited limited(true);
  TForm1 &form = limited.form;
  const int kept = limited.BigWalk("rows kept");
  SetFields(form, "0,1", "1,0", "0,1", "10");
  EXPECT_TRUE(limited.watch.Expecting([&] { Click(form); }).empty());
  const int again = limited.BigWalk("rows kept again");
  // As many again: under a real limit the walk stops where a chunk is
  // refused, and what the workers' blocks in flight hold then varies with
  // the machine's load, by up to four chunks (2 MB) on a busy one.
  EXPECT_NEAR(again, kept, 4 * RowStore::kChunkRows);
  LateActionsOnAFullTable(form, limited.watch, limited.folder.path());
  SmallWalkAfterwards(form, limited.watch, limited.folder.path());
  form.close();
}

// Qt's painting waits for its pool's threads: with the threads kept, a
// window idle for longer than Qt would keep them repaints where no thread
// could start.
void PaintAfterIdling() {
  TForm1 form;
  form.show();
  SetFields(form, "0", "1", "0,0001", "10");
  Click(form);
  form.resize(1200, 900);
  form.repaint();
  QTest::qWait(31000); // Qt's pool lets a thread go after 30 s idle
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = static_cast<rlim_t>(VmSizeBytes() + (1L << 20));
  ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
  form.repaint(); // returns
  form.close();
}

const bool registered =
    RegisterChildCase("PaintAfterIdling", PaintAfterIdling) &&
    RegisterChildCase("WalkAtTheBudget", WalkAtTheBudget) &&
    RegisterChildCase("LateActions", LateActions) &&
    RegisterChildCase("GrowAndRepaint", GrowAndRepaint) &&
    RegisterChildCase("WalkAgain", WalkAgain);

TEST(OutOfMemory, WalkStopsAtTheBudgetKeepsWholeRowsAndTheWindowGoesOn) {
  RunChildCase("WalkAtTheBudget");
}

const ChildEnvironment kNoStackCache{
    {"GLIBC_TUNABLES", "glibc.pthread.stack_cache_size=0"}};

// Each sequence at a room where the window's headroom matters: 150 MB is
// where Qt's painting once waited for ever for a pool thread that could not
// start.
struct Room {
  const char *sequence;
  const char *megabytes;
};
void PrintTo(const Room &room, std::ostream *out) {
  *out << room.sequence << " in " << room.megabytes << " MB";
}
class AFullAddressSpace : public testing::TestWithParam<Room> {};

TEST_P(AFullAddressSpace, NeitherCrashesNorHangsTheWindow) {
#ifdef SANITIZED_BUILD
  GTEST_SKIP() << "a sanitizer's run time reserves the address space";
#endif
  ChildEnvironment environment = kNoStackCache;
  environment.push_back({"SERIES_TABLE_ROOM_MB", GetParam().megabytes});
  RunChildCase(GetParam().sequence, 90000, environment);
}

INSTANTIATE_TEST_SUITE_P(OutOfMemory, AFullAddressSpace,
                         testing::Values(Room{"GrowAndRepaint", "150"},
                                         Room{"LateActions", "150"},
                                         Room{"WalkAgain", "300"}),
                         [](const testing::TestParamInfo<Room> &info) {
                           return std::string(info.param.sequence) + "In" +
                                  info.param.megabytes + "MB";
                         });

TEST(OutOfMemory, AWindowThatIdledRepaintsWhereNoThreadCanStart) {
#ifdef SANITIZED_BUILD
  GTEST_SKIP() << "a sanitizer's run time reserves the address space";
#endif
  RunChildCase("PaintAfterIdling", 60000, kNoStackCache);
}

// A memory control group of its own beneath the process's, limited to
// `megabytes`, in version 2 where its memory controller is at hand, else in
// version 1's; empty where none can be made.
std::string MakeMemoryGroup(long megabytes) {
  std::ifstream membership("/proc/self/cgroup");
  std::string line, v1, v2;
  while (std::getline(membership, line)) {
    if (line.rfind("0::", 0) == 0)
      v2 = "/sys/fs/cgroup" + line.substr(3);
    else if (const auto at = line.find(":memory:"); at != std::string::npos)
      v1 = "/sys/fs/cgroup/memory" + line.substr(at + 8);
  }
  const std::string name = "/series-table-test-" + std::to_string(getpid());
  const auto make = [&](const std::string &parent, const char *limitFile) {
    if (parent.empty())
      return std::string();
    const std::string dir = parent + name;
    if (!QDir().mkdir(QString::fromStdString(dir)))
      return std::string();
    // A group is a folder the kernel fills with its files.
    if (!QFile::exists(QString::fromStdString(dir + "/" + limitFile)) ||
        !QFile::exists(QString::fromStdString(dir + "/cgroup.procs"))) {
      QDir(QString::fromStdString(dir)).removeRecursively();
      return std::string();
    }
    std::ofstream limit(dir + "/" + limitFile);
    limit << (megabytes << 20) << std::flush;
    if (limit.good())
      return dir;
    QDir().rmdir(QString::fromStdString(dir));
    return std::string();
  };
  std::string dir = make(v2, "memory.max");
  if (dir.empty())
    dir = make(v1, "memory.limit_in_bytes");
  return dir;
}

// A group of 500 MB holding 450 MB of clean page cache: the cache is room.
// The cache written once is on the kernel's inactive list, read twice more
// on its active one: reclaimed all the same, and room for rows either way.
class CleanCache : public testing::TestWithParam<const char *> {};

TEST_P(CleanCache, AControlGroupFullOfItLeavesRoomForRows) {
#ifdef SANITIZED_BUILD
  GTEST_SKIP() << "a sanitizer's allocator holds freed memory back";
#endif
  const std::string group = MakeMemoryGroup(500);
  if (group.empty())
    GTEST_SKIP() << "no memory control group can be made here";
  ChildEnvironment environment = kNoStackCache;
  environment.push_back({"SERIES_TABLE_ROOM_MB", "0"});
  environment.push_back({"SERIES_TABLE_CGROUP", group});
  environment.push_back({"SERIES_TABLE_CACHE_MB", "450"});
  environment.push_back({"SERIES_TABLE_CACHE_READS", GetParam()});
  environment.push_back({"SERIES_TABLE_LEAST_ROWS", "20000000"});
  RunChildCase("LateActions", 90000, environment);
  // The group goes once the child has left it.
  for (int i = 0; i < 100 && !QDir().rmdir(QString::fromStdString(group)); ++i)
    QTest::qWait(20);
}

INSTANTIATE_TEST_SUITE_P(OutOfMemory, CleanCache, testing::Values("0", "2"),
                         [](const auto &info) {
                           return std::string(info.param) == "0" ? "WrittenOnce"
                                                                 : "ReadTwice";
                         });

} // namespace
