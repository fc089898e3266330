#include "ui/forms/memorybudget.h"

#include "parallel/foreachrange.h"
#include "parallel/sizedthread.h"
#include "ui/forms/outofmemory.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
constexpr std::int64_t kUnlimited = std::numeric_limits<std::int64_t>::max();
// Of a pool thread's stack, what its painting touches (40 KB measured), with
// a margin: against a limit of memory in use only these pages count.
constexpr std::int64_t kTouchedStackBytes = std::int64_t{128} << 10;
// A message box (1.4 MB in bench/headroom_bench), what a repaint of the
// maximised window allocates beside its image (2.2 MB), the style's pixmap
// cache (10 MB at most, QPixmapCache's default), fonts and their glyphs, a
// progress dialog or a menu: with a margin.
constexpr std::int64_t kWidgetsBytes = 24 * kMiB;
// Images a repaint may hold at once, each the size of the largest screen in
// its own pixels: the window's backing store and the plot's.
constexpr std::int64_t kScreenImages = 2;

std::int64_t (*roomSource)() = nullptr;
const char *membershipFile = nullptr; // the system's: /proc/self/cgroup
const char *mountsFolder = nullptr;   // the system's: /sys/fs/cgroup

// The file's first `size - 1` bytes, NUL-terminated, through the plain
// system calls: no heap, which may have just run out.
bool ReadSmallFile(const char *path, char *text, std::size_t size) noexcept {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  std::size_t length = 0;
  while (length + 1 < size) {
    const ssize_t got = ::read(fd, text + length, size - 1 - length);
    if (got <= 0)
      break;
    length += static_cast<std::size_t>(got);
  }
  ::close(fd);
  text[length] = '\0';
  return length > 0;
}

// The number after "key" in a "key:  123 kB" line of `text`, in bytes, or -1.
std::int64_t KilobytesAfter(const char *text, const char *key) noexcept {
  const std::size_t keyLength = std::strlen(key);
  for (const char *line = text; *line != '\0';) {
    if (std::strncmp(line, key, keyLength) == 0)
      return std::strtoll(line + keyLength, nullptr, 10) * 1024;
    const char *end = std::strchr(line, '\n');
    if (end == nullptr)
      break;
    line = end + 1;
  }
  return -1;
}

// A control group file holding a byte count, or "max" (version 2's word for
// no limit; version 1 writes the largest count of pages it has, about
// 2^63 bytes): kUnlimited then, and also when the file is missing; -1 for a
// text that is no count.
std::int64_t CgroupBytes(const char *path) noexcept {
  constexpr long long kNoLimitFrom = 1LL << 62;
  char text[64];
  if (!ReadSmallFile(path, text, sizeof text))
    return kUnlimited;
  if (std::strncmp(text, "max", 3) == 0)
    return kUnlimited;
  char *end = nullptr;
  const long long bytes = std::strtoll(text, &end, 10);
  if (end == text)
    return -1;
  return bytes >= kNoLimitFrom ? kUnlimited : bytes;
}

// The number after "key " at the start of a line of `text` (a control
// group's memory.stat), or -1.
std::int64_t StatBytes(const char *text, const char *key) noexcept {
  const std::size_t keyLength = std::strlen(key);
  for (const char *line = text; *line != '\0';) {
    if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ' ')
      return std::strtoll(line + keyLength + 1, nullptr, 10);
    const char *end = std::strchr(line, '\n');
    if (end == nullptr)
      break;
    line = end + 1;
  }
  return -1;
}

// The names of one version's files, and of the counters of its file cache:
// the cache of every group below counted (v1's total_ ones; v2's are so).
struct CgroupFiles {
  const char *limit, *usage, *stat;
  const char *activeFile, *inactiveFile, *mappedFile;
};
constexpr CgroupFiles kVersion2{"memory.max",  "memory.current", "memory.stat",
                                "active_file", "inactive_file",  "file_mapped"};
constexpr CgroupFiles kVersion1{
    "memory.limit_in_bytes", "memory.usage_in_bytes", "memory.stat",
    "total_active_file",     "total_inactive_file",   "total_mapped_file"};

// The file cache the kernel takes back before it fails an allocation in the
// group: every page of it, active or inactive, that no process maps (a
// mapped page, the program's own code among them, is in use).
std::int64_t ReclaimableCache(const char *stat, const CgroupFiles &files) {
  const auto counter = [stat](const char *key) {
    return std::max<std::int64_t>(StatBytes(stat, key), 0);
  };
  return std::max<std::int64_t>(counter(files.activeFile) +
                                    counter(files.inactiveFile) -
                                    counter(files.mappedFile),
                                0);
}

// Room under the limits of one control group directory and of every group
// above it up to `root`: each limit less its usage, plus the file cache
// that the kernel reclaims before it fails an allocation there
// (ReclaimableCache).
std::int64_t CgroupRoom(const char *root, const char *group,
                        const CgroupFiles &files) noexcept {
  char dir[512];
  if (std::snprintf(dir, sizeof dir, "%s%s", root, group) >=
      static_cast<int>(sizeof dir))
    return kUnlimited;
  std::int64_t room = kUnlimited;
  const std::size_t rootLength = std::strlen(root);
  for (;;) {
    char path[600];
    std::snprintf(path, sizeof path, "%s/%s", dir, files.limit);
    const std::int64_t max = CgroupBytes(path);
    if (max != kUnlimited && max >= 0) {
      std::snprintf(path, sizeof path, "%s/%s", dir, files.usage);
      const std::int64_t used = CgroupBytes(path);
      if (used >= 0 && used != kUnlimited) {
        char stat[8192];
        std::snprintf(path, sizeof path, "%s/%s", dir, files.stat);
        const std::int64_t cache = ReadSmallFile(path, stat, sizeof stat)
                                       ? ReclaimableCache(stat, files)
                                       : 0;
        room = std::min(room, max - used + std::min(cache, used));
      }
    }
    char *slash = std::strrchr(dir, '/');
    if (slash == nullptr || static_cast<std::size_t>(slash - dir) < rootLength)
      break;
    *slash = '\0';
  }
  return room;
}

// The room under limits of address space (RLIMIT_AS, RLIMIT_DATA), where a
// mapping counts whole as soon as it is made, and under limits of memory in
// use (the control group, MemAvailable), where only the pages touched count.
struct Rooms {
  std::int64_t address = kUnlimited;
  std::int64_t resident = kUnlimited;
};

Rooms SystemRooms() noexcept {
  Rooms rooms;
  // The process's status is read only under a limit: the budget is read at
  // the start of every walk, and each file costs system calls.
  char status[4096];
  int haveStatus = -1; // not read yet
  const auto under = [&](int resource, const char *used) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
      return;
    if (haveStatus < 0)
      haveStatus = ReadSmallFile("/proc/self/status", status, sizeof status);
    const std::int64_t usage =
        haveStatus > 0 ? KilobytesAfter(status, used) : -1;
    rooms.address =
        std::min(rooms.address, static_cast<std::int64_t>(limit.rlim_cur) -
                                    std::max<std::int64_t>(usage, 0));
  };
  under(RLIMIT_AS, "VmSize:");
  under(RLIMIT_DATA, "VmData:");
  rooms.resident = ControlGroupRoom();
  char meminfo[8192];
  if (ReadSmallFile("/proc/meminfo", meminfo, sizeof meminfo))
    if (const std::int64_t available = KilobytesAfter(meminfo, "MemAvailable:");
        available >= 0)
      rooms.resident = std::min(rooms.resident, available);
  return rooms;
}

// The guard page the C library maps below every thread's stack.
std::int64_t GuardBytes() noexcept {
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? page : 4096;
}

// The stack of a thread of Qt's global pool, its guard page with it: under
// an address-space limit this is what a thread costs before it has done
// anything.
std::int64_t PoolStackBytes(const QThreadPool &pool) noexcept {
  std::int64_t stack = pool.stackSize();
  if (stack <= 0) {
    stack = 8 * kMiB;
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) == 0) {
      std::size_t size = 0;
      if (pthread_attr_getstacksize(&attr, &size) == 0 && size > 0)
        stack = static_cast<std::int64_t>(size);
      pthread_attr_destroy(&attr);
    }
  }
  return stack + GuardBytes();
}

// Threads of Qt's global pool alive now, idle ones too: their stacks are
// mapped already, and counted in the rooms. A thread is counted once it has
// taken its name, a few microseconds after its stack is mapped.
int LivePoolThreads() noexcept {
  DIR *tasks = opendir("/proc/self/task");
  if (tasks == nullptr)
    return 0;
  int count = 0;
  while (const dirent *task = readdir(tasks)) {
    if (task->d_name[0] == '.')
      continue;
    char path[300], name[32];
    std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", task->d_name);
    if (ReadSmallFile(path, name, sizeof name) &&
        std::strncmp(name, "Thread (pooled)", 15) == 0)
      ++count;
  }
  closedir(tasks);
  return count;
}

Rooms CurrentRooms() noexcept {
  if (roomSource != nullptr)
    return {roomSource(), kUnlimited};
  return SystemRooms();
}

// Bytes of the images a repaint may hold at once: kScreenImages of the
// largest screen, in its device pixels; of a full HD one where none is known
// yet.
std::int64_t ScreenImagesBytes() noexcept {
  double pixels = 0;
  if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    for (const QScreen *screen : QGuiApplication::screens()) {
      const double scale = screen->devicePixelRatio();
      pixels = std::max(pixels, double(screen->size().width()) *
                                    screen->size().height() * scale * scale);
    }
  if (pixels == 0)
    pixels = 1920.0 * 1080.0;
  return kScreenImages * static_cast<std::int64_t>(pixels * 4);
}

// The headroom against one kind of limit. Every thread the pool may still
// start needs room for its stack: against address space the whole of it,
// for the threads not alive now; against memory in use the pages it
// touches, for every thread the pool may have, since telling the live ones
// apart costs a file of /proc for each thread of the process.
std::int64_t Headroom(bool addressSpace, int livePoolThreads) noexcept {
  std::int64_t headroom = kWidgetsBytes + ScreenImagesBytes();
  if (QThreadPool *pool = QThreadPool::globalInstance()) {
    const int threads = std::max(pool->maxThreadCount(), 1);
    headroom +=
        addressSpace
            ? std::max(threads - livePoolThreads, 0) * PoolStackBytes(*pool)
            : threads * std::min(PoolStackBytes(*pool), kTouchedStackBytes);
  }
  return headroom;
}

// Set once SetUpThreadPool's threads have begun, or it has given up on some.
std::atomic<bool> poolStarted{false};

} // namespace

void SetUpHeapForBudget() noexcept {
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

namespace {

// Starts every thread the pool may have, and keeps them. Each task waits
// until all have begun, so that none is free to take the next one and the
// pool starts a thread for each; and the calling thread waits for them too
// (a millisecond or so), so that they have their names (a thread takes its
// name before its first task), by which the budget tells them.
void StartPoolThreads(QThreadPool *pool) {
  const int threads = pool->maxThreadCount();
  const auto begun = std::make_shared<std::atomic<int>>(0);
  const auto allBegun = [begun, threads](std::chrono::milliseconds most) {
    const auto giveUp = std::chrono::steady_clock::now() + most;
    while (begun->load() < threads && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
  };
  for (int i = 0; i < threads; ++i)
    pool->start([begun, allBegun] {
      begun->fetch_add(1);
      allBegun(std::chrono::seconds(1));
    });
  allBegun(std::chrono::milliseconds(200)); // less where a thread failed
  poolStarted.store(true);
}

} // namespace

void SetUpThreadPool(PoolStart when) {
  QThreadPool *pool = QThreadPool::globalInstance();
  if (pool == nullptr)
    return;
  pool->setStackSize(static_cast<uint>(
      SizedThread::StackBytes(static_cast<std::size_t>(kPoolStackBytes))));
  // A thread once started stays: a paint never waits for one that cannot
  // start, and the stacks stay counted once, where the rooms count them.
  pool->setExpiryTimeout(-1);
  if (when == PoolStart::Now) {
    StartPoolThreads(pool);
    return;
  }
  // In a window, a moment after the event loop starts, while memory is
  // plenty, off the way to the first paint: how many threads a paint uses
  // depends on how quickly its parts end, and a heavier paint later, in
  // less room, would otherwise start more.
  constexpr int kStartAfterMs = 100;
  QTimer::singleShot(kStartAfterMs, pool, [pool] { StartPoolThreads(pool); });
}

bool PoolThreadsStarted() noexcept { return poolStarted.load(); }

std::int64_t ControlGroupRoom() noexcept {
  char text[2048];
  const char *membership =
      membershipFile != nullptr ? membershipFile : "/proc/self/cgroup";
  if (!ReadSmallFile(membership, text, sizeof text))
    return kUnlimited;
  const char *mounts =
      mountsFolder != nullptr ? mountsFolder : "/sys/fs/cgroup";
  char memory[512];
  std::snprintf(memory, sizeof memory, "%s/memory", mounts);
  std::int64_t room = kUnlimited;
  for (char *line = text; line != nullptr && *line != '\0';) {
    char *end = std::strchr(line, '\n');
    if (end != nullptr)
      *end = '\0';
    if (std::strncmp(line, "0::", 3) == 0) {
      room = std::min(room, CgroupRoom(mounts, line + 3, kVersion2));
    } else if (const char *group = std::strstr(line, ":memory:")) {
      room = std::min(room, CgroupRoom(memory, group + 8, kVersion1));
    }
    line = end != nullptr ? end + 1 : nullptr;
  }
  return room;
}

std::int64_t MemoryRoom() noexcept {
  const Rooms rooms = CurrentRooms();
  return std::max<std::int64_t>(std::min(rooms.address, rooms.resident), 0);
}

std::int64_t WindowHeadroom() noexcept {
  return Headroom(true, LivePoolThreads());
}

std::int64_t SpareMemory() noexcept {
  const Rooms rooms = CurrentRooms();
  const auto beyond = [](std::int64_t room, std::int64_t headroom) {
    return room == kUnlimited ? kUnlimited : room - headroom;
  };
  // The pool's live threads are told apart only under an address-space
  // limit, where each has mapped its whole stack.
  const int live = rooms.address == kUnlimited ? 0 : LivePoolThreads();
  return std::max<std::int64_t>(
      std::min(beyond(rooms.address, Headroom(true, live)),
               beyond(rooms.resident, Headroom(false, live))),
      0);
}

std::int64_t SpareForRows() noexcept {
  return std::max<std::int64_t>(SpareMemory() - kLateActionBytes, 0);
}

int ThreadsWithinBudget(int wanted) noexcept {
  const auto stack =
      static_cast<std::int64_t>(SizedThread::StackBytes(kPartStackBytes)) +
      GuardBytes();
  const std::int64_t fit = SpareMemory() / stack;
  return static_cast<int>(
      std::clamp<std::int64_t>(fit, 1, std::max(wanted, 1)));
}

void NeedMemory(std::int64_t bytes, const char *message) {
  if (bytes > SpareMemory())
    throw EOutOfMemory(message);
}

void SetMemoryRoomSource(std::int64_t (*room)()) noexcept { roomSource = room; }

void SetControlGroupFiles(const char *membership, const char *mounts) noexcept {
  membershipFile = membership;
  mountsFolder = mounts;
}
