#pragma once

// What the window keeps of the memory budget (memory/budget.h) for Qt.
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
// budget that refuses what fits is a fault too.
//
// Qt's raster engine splits a large fill over Qt's global thread pool and
// waits for it: a pool thread that cannot start is a paint that never ends.
// So the pool's threads get a small stack and are all started at once and
// kept (SetUpThreadPool), and the headroom holds the stacks of those the
// pool may still start (where some could not, or went).
//
// Every function here is for the GUI thread.

#include "memory/budget.h"       // IWYU pragma: export
#include "memory/systemmemory.h" // IWYU pragma: export

#include <cstdint>

// The stack of each thread of Qt's global pool: its painting touched 40 KB at
// most in bench/headroom_bench, at scale 2; the margin is wide, since Qt's
// paths are not ours to measure one by one, and a pool thread that overruns
// its stack ends the program.
inline constexpr std::int64_t kPoolStackBytes = std::int64_t{512} << 10;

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

// What painting keeps against `kind` of limit: the images a repaint may
// hold at once (two of the largest screen in its own pixels), and the
// stacks of the pool's threads (against address space those not alive now,
// against memory in use the pages each touches).
std::int64_t PaintHeadroom(RoomKind kind) noexcept;

// What the window keeps for itself against `kind` of limit: its widgets
// beside PaintHeadroom(); never given to rows or late actions.
std::int64_t WindowHeadroomOf(RoomKind kind) noexcept;
// The window's headroom under an address-space limit, the larger.
std::int64_t WindowHeadroom() noexcept;

// What rows leave of SpareMemory() for late actions, so that these still
// fit when the rows have taken all they may: the plot window opened with its
// library and left open, and then a save with its file dialog, each at its
// worst in bench/headroom_bench, with a margin (ui/Unit1.cpp asks for them).
inline constexpr std::int64_t kLateActionBytes = std::int64_t{68} << 20;

// The window's budget: its headroom, and kLateActionBytes left by rows. For
// the application object.
void UseWindowBudget() noexcept;

// Throws EOutOfMemory (outofmemory.h) with `message` unless `bytes` fit into
// SpareMemory(). Called before the action touches Qt.
void NeedMemory(std::int64_t bytes, const char *message);
