#include "ui/forms/memorybudget.h"

#include "ui/forms/outofmemory.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThreadPool>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
constexpr std::int64_t kUnlimited = std::numeric_limits<std::int64_t>::max();
// Of a thread's stack, what it touches in the work Qt gives it.
constexpr std::int64_t kTouchedStackBytes = kMiB / 4;
// The headroom never falls below this.
constexpr std::int64_t kLeastHeadroom = 96 * kMiB;
// A message box, the plot window's widgets and chart, a file dialog, fonts
// and what painting them allocates besides the pixels.
constexpr std::int64_t kWidgetsBytes = 48 * kMiB;
// Images a repaint may hold at once, each the size of the screen: the
// window's backing store and a second one (the plot's, a scaled picture).
constexpr double kScreenImages = 2;
// The scale those images are counted at, or the screen's own if larger.
constexpr double kLeastScale = 2;

std::int64_t (*roomSource)() = nullptr;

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

// A control group file holding a byte count, or "max": kUnlimited then, and
// also when the file is missing; -1 for a text that is no count.
std::int64_t CgroupBytes(const char *path) noexcept {
  char text[64];
  if (!ReadSmallFile(path, text, sizeof text))
    return kUnlimited;
  if (std::strncmp(text, "max", 3) == 0)
    return kUnlimited;
  char *end = nullptr;
  const long long bytes = std::strtoll(text, &end, 10);
  return end != text ? bytes : -1;
}

// Room under the limits of one control group directory and of every group
// above it up to `root`, whose files are named `limit` and `usage`.
std::int64_t CgroupRoom(const char *root, const char *group, const char *limit,
                        const char *usage) noexcept {
  char dir[512];
  if (std::snprintf(dir, sizeof dir, "%s%s", root, group) >=
      static_cast<int>(sizeof dir))
    return kUnlimited;
  std::int64_t room = kUnlimited;
  const std::size_t rootLength = std::strlen(root);
  for (;;) {
    char path[600];
    std::snprintf(path, sizeof path, "%s/%s", dir, limit);
    const std::int64_t max = CgroupBytes(path);
    if (max != kUnlimited && max >= 0) {
      std::snprintf(path, sizeof path, "%s/%s", dir, usage);
      const std::int64_t used = CgroupBytes(path);
      if (used >= 0 && used != kUnlimited)
        room = std::min(room, max - used);
    }
    char *slash = std::strrchr(dir, '/');
    if (slash == nullptr || static_cast<std::size_t>(slash - dir) < rootLength)
      break;
    *slash = '\0';
  }
  return room;
}

// The room the process's control group leaves: version 2 ("0::/path") or
// version 1's memory controller ("N:memory:/path").
std::int64_t ControlGroupRoom() noexcept {
  char text[2048];
  if (!ReadSmallFile("/proc/self/cgroup", text, sizeof text))
    return kUnlimited;
  std::int64_t room = kUnlimited;
  for (char *line = text; line != nullptr && *line != '\0';) {
    char *end = std::strchr(line, '\n');
    if (end != nullptr)
      *end = '\0';
    if (std::strncmp(line, "0::", 3) == 0) {
      room = std::min(room, CgroupRoom("/sys/fs/cgroup", line + 3, "memory.max",
                                       "memory.current"));
    } else if (const char *memory = std::strstr(line, ":memory:")) {
      room = std::min(room, CgroupRoom("/sys/fs/cgroup/memory", memory + 8,
                                       "memory.limit_in_bytes",
                                       "memory.usage_in_bytes"));
    }
    line = end != nullptr ? end + 1 : nullptr;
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

// The stack a new thread reserves: under an address-space limit this is
// what a thread costs before it has done anything.
std::int64_t ThreadStackBytes() noexcept {
  pthread_attr_t attr;
  std::size_t size = 8 * kMiB;
  if (pthread_getattr_default_np(&attr) == 0) {
    std::size_t stack = 0;
    if (pthread_attr_getstacksize(&attr, &stack) == 0 && stack > 0)
      size = stack;
    pthread_attr_destroy(&attr);
  }
  return static_cast<std::int64_t>(size);
}

// Threads of Qt's global pool alive now, idle ones too: their stacks are
// mapped already, and counted in the rooms.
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

// The headroom against one kind of limit: every thread Qt's pool may start
// reserves its whole stack in address space, but touches little of it.
std::int64_t Headroom(bool addressSpace, int livePoolThreads) noexcept {
  std::int64_t headroom = kWidgetsBytes;
  // Qt's raster engine splits large fills over its global pool and waits
  // for them: a pool thread that cannot start is a paint that never ends.
  // Every thread the pool may still start needs room for its stack.
  if (QThreadPool *pool = QThreadPool::globalInstance()) {
    const std::int64_t stack = !addressSpace           ? kTouchedStackBytes
                               : pool->stackSize() > 0 ? pool->stackSize()
                                                       : ThreadStackBytes();
    const int unborn = std::max(pool->maxThreadCount(), 1) - livePoolThreads;
    headroom += std::max(unborn, 0) * stack;
  }
  // The largest screen; a full HD one where none is known yet.
  double pixels = 0;
  if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    for (const QScreen *screen : QGuiApplication::screens()) {
      const double scale = std::max(kLeastScale, screen->devicePixelRatio());
      pixels = std::max(pixels, double(screen->size().width()) *
                                    screen->size().height() * scale * scale);
    }
  if (pixels == 0)
    pixels = 1920.0 * 1080.0 * kLeastScale * kLeastScale;
  headroom += static_cast<std::int64_t>(kScreenImages * pixels * 4);
  return std::max(headroom, kLeastHeadroom);
}

} // namespace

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
  // The pool's live threads are told apart (a file for each thread of the
  // process) only under an address-space limit, where each has mapped its
  // whole stack; against memory in use, every thread the pool may have
  // counts for the little of its stack it touches.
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
  const std::int64_t fit = SpareMemory() / ThreadStackBytes();
  return static_cast<int>(
      std::clamp<std::int64_t>(fit, 1, std::max(wanted, 1)));
}

void NeedMemory(std::int64_t bytes, const char *message) {
  if (bytes > SpareMemory())
    throw EOutOfMemory(message);
}

void SetMemoryRoomSource(std::int64_t (*room)()) noexcept { roomSource = room; }
