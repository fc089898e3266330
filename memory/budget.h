#pragma once

// The memory budget: what rows and late actions may take, known before they
// take it. Qt's Gui, Widgets and Charts are built without exception
// support, so memory must never run out under Qt: each door of the program
// (the window, the command line) hands in the headroom it keeps for Qt and
// what it leaves for late actions, and whatever takes memory in bulk asks
// first whether its need fits beyond them (ui/forms/memorybudget.h says
// what the window keeps, and why).
//
// The room is the least of the system's (systemmemory.h), read afresh on
// every call, since other programs take memory too.

#include <cstdint>

// Against which kind of limit a headroom is counted: address space, where a
// thread's whole stack counts once it is mapped, or memory in use, where
// only its touched pages do.
enum class RoomKind { AddressSpace, Resident };

struct BudgetShape {
  // What the process keeps for itself against each kind of limit; none
  // when null. Called only while that kind of limit holds.
  std::int64_t (*headroom)(RoomKind kind) noexcept = nullptr;
  // What rows leave of the spare memory for late actions.
  std::int64_t lateActions = 0;
};

// For the application object of each door, before anything asks.
void SetBudgetShape(BudgetShape shape) noexcept;

// Bytes the process may still take now, under every limit.
std::int64_t MemoryRoom() noexcept;

// The room beyond the headroom, under every limit; never below 0.
std::int64_t SpareMemory() noexcept;

// What rows may take: SpareMemory() less the late actions' share, never
// below 0.
std::int64_t SpareForRows() noexcept;

// How many of `wanted` threads of ForEachRange (parallel/foreachrange.h),
// working in the background while the window paints, the budget has room
// for: their stacks must not come out of the headroom. At least 1.
int ThreadsWithinBudget(int wanted) noexcept;

// Where MemoryRoom() comes from: `room` in place of the system's reading
// (counted as address space), or the system's again for nullptr. For tests
// that need a small budget without starving Qt itself.
void SetMemoryRoomSource(std::int64_t (*room)()) noexcept;
