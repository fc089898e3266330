#pragma once

// Memory as a budget, known before it is spent.
//
// Qt's Gui, Widgets and Charts are built without exception support: an
// allocation that fails inside them crashes or hangs the window, and no
// catch can mend that. So memory must never run out under Qt. The window
// keeps a headroom for Qt's own needs (its pool's threads, a repaint of the
// largest screen, a message box), and whatever takes memory in bulk (the
// rows of a table, a copy's text, the plot's points) asks first whether its
// need fits into what is left beyond that headroom, and stops or refuses in
// words when it does not.
//
// The headroom and the reserve for late actions are what the window was
// measured to need at its worst (bench/headroom_bench), with a margin: a
// budget that refuses what fits is a fault too. The room counts what can
// truly be had: a control group's reclaimable file cache is room.
//
// Qt's raster engine splits a large fill over Qt's global thread pool and
// waits for it: a pool thread that cannot start is a paint that never ends.
// So the pool's threads get a small stack and are all started at once and
// kept (SetUpThreadPool), and the headroom holds the stacks of those the
// pool may still start (where some could not, or went).
//
// The room is read afresh on every call, since other programs take memory
// too. Every function here is for the GUI thread.

#include <cstdint>

// The stack of each thread of Qt's global pool: its painting touched 40 KB at
// most in bench/headroom_bench, at scale 2; the margin is wide, since Qt's
// paths are not ours to measure one by one, and a pool thread that overruns
// its stack ends the program.
inline constexpr std::int64_t kPoolStackBytes = std::int64_t{512} << 10;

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

// Sets Qt's global pool up for the budget: threads with stacks of
// kPoolStackBytes, all started at once and kept: a moment after the event
// loop first runs (a window), or at once (a run with no event loop, which
// paints before its walk takes the room). For the application object,
// before anything paints.
enum class PoolStart { Now, AfterEventLoopStarts };
void SetUpThreadPool(PoolStart when = PoolStart::AfterEventLoopStarts);
// Whether those threads have begun (or the wait for one that could not
// start has ended): from then on, the pool starts no thread of its own.
bool PoolThreadsStarted() noexcept;

// Bytes the process may still take now: the least of the address space left
// under RLIMIT_AS, the data segment left under RLIMIT_DATA, the control
// group's room (ControlGroupRoom), and the system's MemAvailable. Reads no
// heap.
std::int64_t MemoryRoom() noexcept;

// The room the process's control groups leave, under version 2 and under
// version 1's memory controller: for its group and every group above it
// that has a limit, the limit less the usage plus the file cache the kernel
// can reclaim: active and inactive, less what processes map (v2's
// active_file + inactive_file - file_mapped, v1's total_ counters of the
// same); the least of them. INT64_MAX where no group limits memory. Reads
// no heap.
std::int64_t ControlGroupRoom() noexcept;

// What the window keeps for itself under an address-space limit: never
// given to rows or late actions. Under a limit of memory in use it is less,
// since threads' stacks count only for the pages they touch.
std::int64_t WindowHeadroom() noexcept;

// The room beyond the headroom, under every limit; never below 0.
std::int64_t SpareMemory() noexcept;

// What rows leave of SpareMemory() for late actions, so that these still
// fit when the rows have taken all they may: the plot window opened with its
// library and left open, and then a save with its file dialog, each at its
// worst in bench/headroom_bench, with a margin (ui/Unit1.cpp asks for them).
inline constexpr std::int64_t kLateActionBytes = std::int64_t{68} << 20;

// What rows may take: SpareMemory() less kLateActionBytes, never below 0.
std::int64_t SpareForRows() noexcept;

// How many of `wanted` threads of ForEachRange (parallel/foreachrange.h),
// working in the background while the window paints, the budget has room
// for: their stacks must not come out of Qt's headroom. At least 1.
int ThreadsWithinBudget(int wanted) noexcept;

// Throws EOutOfMemory (outofmemory.h) with `message` unless `bytes` fit into
// SpareMemory(). Called before the action touches Qt.
void NeedMemory(std::int64_t bytes, const char *message);

// Where MemoryRoom() comes from: `room` in place of the system's reading
// (counted as address space), or the system's again for nullptr. For tests
// that need a small budget without starving Qt itself.
void SetMemoryRoomSource(std::int64_t (*room)()) noexcept;

// Where ControlGroupRoom() reads: `membership` in place of /proc/self/cgroup
// and `mounts` in place of /sys/fs/cgroup (version 2's hierarchy there,
// version 1's memory controller in its memory/), or the system's again for
// nullptr. For tests with folders of control group files. The strings must
// outlive their use.
void SetControlGroupFiles(const char *membership, const char *mounts) noexcept;
