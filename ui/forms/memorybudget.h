#pragma once

// Memory as a budget, known before it is spent.
//
// Qt's Gui, Widgets and Charts are built without exception support: an
// allocation that fails inside them crashes or hangs the window, and no
// catch can mend that. So memory must never run out under Qt. The window
// keeps a headroom for Qt's own needs (its pool's threads, a full-screen
// repaint at scale 2, the plot, a message box), and whatever takes memory in
// bulk (the rows of a table, a copy's text, the plot's points) asks first
// whether its need fits into what is left beyond that headroom, and stops or
// refuses in words when it does not.
//
// The room is read afresh on every call, since other programs take memory
// too. Every function here is for the GUI thread.

#include <cstdint>

// Bytes the process may still take now: the least of the address space left
// under RLIMIT_AS, the data segment left under RLIMIT_DATA, the control
// group's limit less its usage, and the system's MemAvailable. Reads no heap.
std::int64_t MemoryRoom() noexcept;

// What the window keeps for itself under an address-space limit: never
// given to rows or late actions. Under a limit of memory in use it is less,
// since threads' stacks count only for the pages they touch.
std::int64_t WindowHeadroom() noexcept;

// The room beyond the headroom, under every limit; never below 0.
std::int64_t SpareMemory() noexcept;

// What rows leave of SpareMemory() for late actions (the plot window with
// its charts and the threads that thin its points, a file dialog and a
// save's lines), so that these still fit when the rows have taken all they
// may.
inline constexpr std::int64_t kLateActionBytes = std::int64_t{96} << 20;

// What rows may take: SpareMemory() less kLateActionBytes, never below 0.
std::int64_t SpareForRows() noexcept;

// How many of `wanted` threads, working in the background while the window
// paints, the budget has room for: each reserves a whole stack, which must
// not come out of Qt's headroom. At least 1.
int ThreadsWithinBudget(int wanted) noexcept;

// Throws EOutOfMemory (outofmemory.h) with `message` unless `bytes` fit into
// SpareMemory(). Called before the action touches Qt.
void NeedMemory(std::int64_t bytes, const char *message);

// Where MemoryRoom() comes from: `room` in place of the system's reading
// (counted as address space), or the system's again for nullptr. For tests
// that need a small budget without starving Qt itself.
void SetMemoryRoomSource(std::int64_t (*room)()) noexcept;
