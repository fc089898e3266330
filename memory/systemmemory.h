#pragma once

// What the system lets this process have: the room left under its limits
// of address space (RLIMIT_AS, RLIMIT_DATA), where a mapping counts whole as
// soon as it is made, and under limits of memory in use (its control
// groups, the system's MemAvailable), where only the pages touched count;
// and the sizes of threads' stacks. Everything is read afresh on each call
// with plain system calls and fixed buffers: no heap, which may have just
// run out.

#include <cstdint>
#include <limits>

inline constexpr std::int64_t kUnlimitedRoom =
    std::numeric_limits<std::int64_t>::max();

struct MemoryRooms {
  std::int64_t address = kUnlimitedRoom;
  std::int64_t resident = kUnlimitedRoom;
};

// The room under every limit now, in bytes; kUnlimitedRoom where none is.
MemoryRooms SystemRooms() noexcept;

// The room the process's control groups leave, under version 2 and under
// version 1's memory controller: for its group and every group above it
// that has a limit, the limit less the usage plus the file cache the kernel
// can reclaim: active and inactive, less what processes map (v2's
// active_file + inactive_file - file_mapped, v1's total_ counters of the
// same); the least of them. kUnlimitedRoom where no group limits memory.
std::int64_t ControlGroupRoom() noexcept;

// Where ControlGroupRoom() reads: `membership` in place of /proc/self/cgroup
// and `mounts` in place of /sys/fs/cgroup (version 2's hierarchy there,
// version 1's memory controller in its memory/), or the system's again for
// nullptr. For tests with folders of control group files. The strings must
// outlive their use.
void SetControlGroupFiles(const char *membership, const char *mounts) noexcept;

// The guard page the C library maps below every thread's stack.
std::int64_t GuardBytes() noexcept;
// The stack a thread gets that asks for no size of its own.
std::int64_t DefaultStackBytes() noexcept;
// The process's threads whose names start with `prefix` (as /proc shows
// them: 15 characters at most).
int ThreadsNamed(const char *prefix) noexcept;

// Sets the C library's heap up for the budget; for every process, window or
// command line, before Qt or the program starts any thread. Every thread on
// one malloc arena: an arena of its own would reserve 64 MB of address
// space for each thread that allocates, which under an address-space limit
// is memory the rows can no longer have, and where none is left the heap
// falls back to mapping every block on its own, many times slower. And
// every block of a megabyte or more mapped on its own and unmapped when
// freed: by default the C library keeps a freed large block in its heap,
// so that a copy's text or the boundary's reserve, once freed, still
// counted as taken and the budget did not see it come back.
void SetUpHeapForBudget() noexcept;
