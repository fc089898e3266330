#include "memory/systemmemory.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char *membershipFile = nullptr; // the system's: /proc/self/cgroup
const char *mountsFolder = nullptr;   // the system's: /sys/fs/cgroup

// The file's first `size - 1` bytes, NUL-terminated.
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

// The number on the line of `text` that starts with `key` and a blank
// after it: "VmSize:  123 kB" (key "VmSize:"), "inactive_file 4096" (a
// control group's memory.stat); -1 for none.
std::int64_t NumberAfter(const char *text, const char *key) noexcept {
  const std::size_t keyLength = std::strlen(key);
  for (const char *line = text; *line != '\0';) {
    if (std::strncmp(line, key, keyLength) == 0 &&
        std::isblank(static_cast<unsigned char>(line[keyLength])))
      return std::strtoll(line + keyLength, nullptr, 10);
    const char *end = std::strchr(line, '\n');
    if (end == nullptr)
      break;
    line = end + 1;
  }
  return -1;
}

std::int64_t KilobytesAfter(const char *text, const char *key) noexcept {
  const std::int64_t kilobytes = NumberAfter(text, key);
  return kilobytes < 0 ? -1 : kilobytes * 1024;
}

// A control group file holding a byte count, or "max" (version 2's word for
// no limit; version 1 writes the largest count of pages it has, about
// 2^63 bytes): kUnlimitedRoom then, and also when the file is missing; -1
// for a text that is no count.
std::int64_t CgroupBytes(const char *path) noexcept {
  constexpr long long kNoLimitFrom = 1LL << 62;
  char text[64];
  if (!ReadSmallFile(path, text, sizeof text))
    return kUnlimitedRoom;
  if (std::strncmp(text, "max", 3) == 0)
    return kUnlimitedRoom;
  char *end = nullptr;
  const long long bytes = std::strtoll(text, &end, 10);
  if (end == text)
    return -1;
  return bytes >= kNoLimitFrom ? kUnlimitedRoom : bytes;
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
std::int64_t ReclaimableCache(const char *stat,
                              const CgroupFiles &files) noexcept {
  const auto counter = [stat](const char *key) {
    return std::max<std::int64_t>(NumberAfter(stat, key), 0);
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
    return kUnlimitedRoom;
  std::int64_t room = kUnlimitedRoom;
  const std::size_t rootLength = std::strlen(root);
  for (;;) {
    char path[600];
    std::snprintf(path, sizeof path, "%s/%s", dir, files.limit);
    const std::int64_t max = CgroupBytes(path);
    if (max != kUnlimitedRoom && max >= 0) {
      std::snprintf(path, sizeof path, "%s/%s", dir, files.usage);
      const std::int64_t used = CgroupBytes(path);
      if (used >= 0 && used != kUnlimitedRoom) {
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

} // namespace

MemoryRooms SystemRooms() noexcept {
  MemoryRooms rooms;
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

std::int64_t ControlGroupRoom() noexcept {
  char text[2048];
  const char *membership =
      membershipFile != nullptr ? membershipFile : "/proc/self/cgroup";
  if (!ReadSmallFile(membership, text, sizeof text))
    return kUnlimitedRoom;
  const char *mounts =
      mountsFolder != nullptr ? mountsFolder : "/sys/fs/cgroup";
  char memory[512];
  std::snprintf(memory, sizeof memory, "%s/memory", mounts);
  std::int64_t room = kUnlimitedRoom;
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

void SetControlGroupFiles(const char *membership, const char *mounts) noexcept {
  membershipFile = membership;
  mountsFolder = mounts;
}

std::int64_t GuardBytes() noexcept {
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? page : 4096;
}

std::int64_t DefaultStackBytes() noexcept {
  std::int64_t stack = std::int64_t{8} << 20;
  pthread_attr_t attr;
  if (pthread_getattr_default_np(&attr) == 0) {
    std::size_t size = 0;
    if (pthread_attr_getstacksize(&attr, &size) == 0 && size > 0)
      stack = static_cast<std::int64_t>(size);
    pthread_attr_destroy(&attr);
  }
  return stack;
}

int ThreadsNamed(const char *prefix) noexcept {
  DIR *tasks = opendir("/proc/self/task");
  if (tasks == nullptr)
    return 0;
  const std::size_t length = std::strlen(prefix);
  int count = 0;
  while (const dirent *task = readdir(tasks)) {
    if (task->d_name[0] == '.')
      continue;
    char path[300], name[32];
    std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", task->d_name);
    if (ReadSmallFile(path, name, sizeof name) &&
        std::strncmp(name, prefix, length) == 0)
      ++count;
  }
  closedir(tasks);
  return count;
}

void SetUpHeapForBudget() noexcept {
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
}
