// The memory budget's reading of a control group, over folders of made-up
// control group files in both versions' layouts (the budget's seam for
// /proc/self/cgroup and /sys/fs/cgroup), and the threads it leaves room for.
// A real control group is the case of tests/window_memory_test.cpp.

#include "parallel/foreachrange.h"
#include "parallel/sizedthread.h"
#include "tests/support/guimain.h"
#include "ui/forms/memorybudget.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

// These tests write made-up control group files for each table case, point the budget's reader at
// them, and compare the room it reports with a figure worked out by hand. A separate test replaces
// the source of the memory room with a function and checks how many background threads are
// allowed. Both replace state that outlives a single call, so the control group paths and the room
// source have to be set before the reading and put back afterwards, or later tests would read the
// wrong figures.
const char *const kSuiteLocale = "ru_RU.UTF-8";

namespace {

constexpr std::int64_t kMB = std::int64_t{1} << 20;
// A room of this value means that nothing limits the group. The figure version 1 shows is slightly
// smaller, so the reader has to recognise it as no limit: subtracting usage from it would give a
// huge but finite room, and the comparison would fail.
constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();
// What version 1 shows for a group without a limit.
const std::string kV1NoLimit = "9223372036854771712";

// The text is a plain decimal count without a line end, so 500 becomes "524288000". The unlimited
// version 2 files read "max" with a line end, so the table covers both endings.
std::string Bytes(std::int64_t megabytes) {
  return std::to_string(megabytes * kMB);
}

// The file cache a memory.stat counts, in megabytes.
struct FileCache {
  // The order matters, because the table fills this by position: {300, 150, 50} is 300 active, 150
  // inactive and 50 mapped, which makes 300 + 150 - 50 = 400 MB of reclaimable cache.
  std::int64_t active = 0, inactive = 0, mapped = 0;
};

// A memory.stat of version 1: the group's own counters (`own` of each kind
// of file cache) and, with total_, those of the group and every group below
// it.
std::string V1Stat(std::int64_t ownMB, FileCache total) {
  // One key's name can sit inside another's: "active_file" is part of "inactive_file", and both
  // are part of the total_ keys. A reader that searched for a bare substring could pick up the
  // wrong counter. Giving the own and total counters different values shows which of them was
  // read.
  return "cache 1000\nrss 2000\nmapped_file " + Bytes(ownMB) +
         "\ninactive_anon 0\nactive_anon 0\ninactive_file " + Bytes(ownMB) +
         "\nactive_file " + Bytes(ownMB) +
         "\ntotal_cache 1000\ntotal_mapped_file " + Bytes(total.mapped) +
         "\ntotal_inactive_anon 0\ntotal_inactive_file " +
         Bytes(total.inactive) + "\ntotal_active_file " + Bytes(total.active) +
         "\n";
}

// Version 2 has no total_ keys, since its plain counters already include the groups below. The
// mapped counter is also named differently here, file_mapped instead of mapped_file.
std::string V2Stat(FileCache cache) {
  return "anon 2000\nfile 1000\nkernel 300\nfile_mapped " +
         Bytes(cache.mapped) + "\nactive_anon 0\ninactive_anon 0\n" +
         "active_file " + Bytes(cache.active) + "\ninactive_file " +
         Bytes(cache.inactive) + "\nworkingset_refault_file 12\n";
}

struct Case {
  const char *what;
  std::string membership; // as /proc/self/cgroup reads
  // Paths are relative to the mounts folder. Version 1 files lie below "memory/", the controller's
  // own folder, while version 2 files start directly at the root.
  std::vector<std::pair<std::string, std::string>> files; // under the mounts
  std::int64_t roomMB;                                    // -1: no limit
};

// The expected room is the limit less the usage that is not reclaimable cache, where the cache is
// active plus inactive less mapped, kept between zero and the usage. The first case gives 500 -
// (480 - 450) = 470. With a parent, the smaller result wins: the group has 470, its parent 600 -
// (590 - 400) = 410, so 410 is expected.
const Case kCases[] = {
    {"v1: a limit, its usage mostly clean cache",
     "4:memory:/box\n",
     {{"memory/box/memory.limit_in_bytes", Bytes(500)},
      {"memory/box/memory.usage_in_bytes", Bytes(480)},
      {"memory/box/memory.stat", V1Stat(450, {0, 450, 0})}},
     470},
    {"v1: the cache of the groups below counts, not the group's own",
     "4:memory:/box\n",
     {{"memory/box/memory.limit_in_bytes", Bytes(500)},
      {"memory/box/memory.usage_in_bytes", Bytes(480)},
      {"memory/box/memory.stat", V1Stat(10, {0, 300, 0})}},
     320},
    {"v1: no stat file, no cache counted",
     "4:memory:/box\n",
     {{"memory/box/memory.limit_in_bytes", Bytes(500)},
      {"memory/box/memory.usage_in_bytes", Bytes(480)}},
     20},
    {"v1: the group unlimited, its parent limited",
     "12:pids:/\n4:memory:/outer/box\n1:cpu:/\n",
     {{"memory/outer/box/memory.limit_in_bytes", kV1NoLimit},
      {"memory/outer/box/memory.usage_in_bytes", Bytes(100)},
      {"memory/outer/box/memory.stat", V1Stat(0, {0, 0, 0})},
      {"memory/outer/memory.limit_in_bytes", Bytes(300)},
      {"memory/outer/memory.usage_in_bytes", Bytes(150)},
      {"memory/outer/memory.stat", V1Stat(0, {0, 30, 0})}},
     180},
    {"v1: the tighter of the group and its parent",
     "4:memory:/outer/box\n",
     {{"memory/outer/box/memory.limit_in_bytes", Bytes(500)},
      {"memory/outer/box/memory.usage_in_bytes", Bytes(480)},
      {"memory/outer/box/memory.stat", V1Stat(450, {0, 450, 0})},
      {"memory/outer/memory.limit_in_bytes", Bytes(600)},
      {"memory/outer/memory.usage_in_bytes", Bytes(590)},
      {"memory/outer/memory.stat", V1Stat(0, {0, 400, 0})}},
     410},
    {"v1: a container that sees its own group at the mount's root",
     "4:memory:/docker/0123abcd\n",
     {{"memory/memory.limit_in_bytes", Bytes(400)},
      {"memory/memory.usage_in_bytes", Bytes(390)},
      {"memory/memory.stat", V1Stat(0, {0, 200, 0})}},
     210},
    {"v1: a cache reading above the usage counts no more than the usage",
     "4:memory:/box\n",
     {{"memory/box/memory.limit_in_bytes", Bytes(500)},
      {"memory/box/memory.usage_in_bytes", Bytes(100)},
      {"memory/box/memory.stat", V1Stat(0, {0, 150, 0})}},
     500},
    {"v1: active cache counts as well as inactive, less what is mapped",
     "4:memory:/box\n",
     {{"memory/box/memory.limit_in_bytes", Bytes(500)},
      {"memory/box/memory.usage_in_bytes", Bytes(480)},
      {"memory/box/memory.stat", V1Stat(0, {300, 150, 50})}},
     420},
    {"v2: active cache counts as well as inactive, less what is mapped",
     "0::/app\n",
     {{"app/memory.max", Bytes(500)},
      {"app/memory.current", Bytes(480)},
      {"app/memory.stat", V2Stat({300, 150, 50})}},
     420},
    {"v2: more mapped than cached counts no cache",
     "0::/app\n",
     {{"app/memory.max", Bytes(500)},
      {"app/memory.current", Bytes(480)},
      {"app/memory.stat", V2Stat({10, 10, 100})}},
     20},
    {"v2: a limit, its usage mostly clean cache",
     "0::/user.slice/app\n",
     {{"user.slice/app/memory.max", Bytes(500)},
      {"user.slice/app/memory.current", Bytes(480)},
      {"user.slice/app/memory.stat", V2Stat({0, 450, 0})}},
     470},
    {"v2: the group unlimited, its parent limited",
     "0::/user.slice/app\n",
     {{"user.slice/app/memory.max", "max\n"},
      {"user.slice/app/memory.current", Bytes(100)},
      {"user.slice/app/memory.stat", V2Stat({0, 10, 0})},
      {"user.slice/memory.max", Bytes(230)},
      {"user.slice/memory.current", Bytes(200)},
      {"user.slice/memory.stat", V2Stat({0, 100, 0})}},
     130},
    {"v2: a container's own namespace, limited at its root",
     "0::/\n",
     {{"memory.max", Bytes(256)},
      {"memory.current", Bytes(56)},
      {"memory.stat", V2Stat({0, 6, 0})}},
     206},
    {"both versions: the tighter",
     "4:memory:/box\n0::/app\n",
     {{"memory/box/memory.limit_in_bytes", Bytes(500)},
      {"memory/box/memory.usage_in_bytes", Bytes(100)},
      {"app/memory.max", Bytes(300)},
      {"app/memory.current", Bytes(250)},
      {"app/memory.stat", V2Stat({0, 100, 0})}},
     150},
    {"no group limits memory",
     "4:memory:/box\n0::/app\n",
     {{"memory/box/memory.limit_in_bytes", kV1NoLimit},
      {"memory/box/memory.usage_in_bytes", Bytes(100)},
      {"app/memory.max", "max\n"},
      {"app/memory.current", Bytes(250)}},
     -1},
    {"no memory controller", "3:cpuset:/\n1:cpu:/\n", {}, -1},
};

class ControlGroup : public testing::Test {
protected:
  // Runs after a failed assertion too, and it is the only reset for a test that does not restore
  // the paths itself.
  void TearDown() override { SetControlGroupFiles(nullptr, nullptr); }
};

TEST_F(ControlGroup, RoomIsTheLimitLessWhatCannotBeReclaimed) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir folder;
    const QDir mounts(folder.filePath("fs"));
    for (const auto &[path, text] : c.files) {
      const QString file = mounts.filePath(QString::fromStdString(path));
      ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
      // The file is closed, and its buffered text written out, when this object goes out of scope
      // at the end of each pass, before anything reads it.
      QFile out(file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(text.data(), static_cast<qint64>(text.size()));
    }
    const QString membership = folder.filePath("cgroup");
    {
      // The inner block closes the membership file before the budget opens it; without it, the
      // text could still be sitting in the buffer.
      QFile out(membership);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(c.membership.data(), static_cast<qint64>(c.membership.size()));
    }
    // A case with no files has created no folder so far, so this gives it an empty mounts folder.
    QDir().mkpath(mounts.path());
    // Named variables keep the path bytes alive while the budget reads; constData() on a temporary
    // would leave a dangling pointer once the statement ended.
    const QByteArray membershipPath = membership.toLocal8Bit();
    const QByteArray mountsPath = mounts.path().toLocal8Bit();
    SetControlGroupFiles(membershipPath.constData(), mountsPath.constData());
    EXPECT_EQ(ControlGroupRoom(), c.roomMB < 0 ? kNoLimit : c.roomMB * kMB);
    // The window's room is the least of every limit: the machine's memory
    // here is far more than any of these.
    if (c.roomMB >= 0) {
      EXPECT_EQ(MemoryRoom(), c.roomMB * kMB);
    }
    // Done inside the loop because the path bytes and the temporary folder are destroyed at the
    // end of each pass.
    SetControlGroupFiles(nullptr, nullptr);
  }
}

TEST_F(ControlGroup, NoMembershipFileIsNoLimit) {
  // Neither path exists, so a membership that cannot be read has to come out as unlimited rather
  // than as zero room.
  SetControlGroupFiles("/nonexistent/cgroup", "/nonexistent");
  EXPECT_EQ(ControlGroupRoom(), kNoLimit);
}

// The threads a background job starts beside the window's painting: as many
// stacks as fit beyond the headroom, at least one.
std::int64_t spareStacks = 0;
// The function takes no arguments, so the test passes the count through spareStacks. The extra
// half stack keeps the room away from an exact multiple: with 3 spare stacks there is room for
// three and a half, which must round down to 3.
std::int64_t RoomForStacks() {
  const std::int64_t stack =
      static_cast<std::int64_t>(SizedThread::StackBytes(kPartStackBytes)) +
      4096;
  return WindowHeadroom() + spareStacks * stack + stack / 2;
}

TEST(Budget, BackgroundThreadsAreThoseWhoseStacksFit) {
  // The rows cover no room at all, which still gives one thread; room as the bound (3 of 8); the
  // wanted count as the bound (8, though 20 fit); and none wanted, which also gives one.
  const struct {
    int stacks, wanted, threads;
  } cases[] = {{0, 8, 1}, {3, 8, 3}, {20, 8, 8}, {5, 0, 1}};
  SetMemoryRoomSource(RoomForStacks);
  for (const auto &c : cases) {
    // Must be set before the call below, since RoomForStacks reads it each time it is asked.
    spareStacks = c.stacks;
    EXPECT_EQ(ThreadsWithinBudget(c.wanted), c.threads)
        << c.stacks << " stacks fit, " << c.wanted << " wanted";
  }
  // This test has no fixture to restore the source. The checks above are EXPECT, which carries on
  // after a failure, so this line is still reached.
  SetMemoryRoomSource(nullptr);
}

} // namespace
