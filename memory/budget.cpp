/*
 * Narrows the system's room step by step: the headroom comes off first, then either the late
 * actions' share or whole thread stacks. The shape and the source are plain globals read without a
 * lock, so set them before other threads ask.
 */
#include "memory/budget.h"

#include "memory/systemmemory.h"
#include "parallel/foreachrange.h"
#include "parallel/sizedthread.h"

#include <algorithm>

namespace {

BudgetShape shape;
std::int64_t (*roomSource)() = nullptr;

MemoryRooms CurrentRooms() noexcept {
  if (roomSource != nullptr)
    return {roomSource(), kUnlimitedRoom};
  return SystemRooms();
}

std::int64_t Beyond(std::int64_t room, RoomKind kind) noexcept {
  // Unlimited is a marker, not a count; subtracting from it would make it look like a real limit.
  if (room == kUnlimitedRoom)
    return kUnlimitedRoom;
  return room - (shape.headroom != nullptr ? shape.headroom(kind) : 0);
}

} // namespace

void SetBudgetShape(BudgetShape given) noexcept { shape = given; }

std::int64_t MemoryRoom() noexcept {
  const MemoryRooms rooms = CurrentRooms();
  return std::max<std::int64_t>(std::min(rooms.address, rooms.resident), 0);
}

std::int64_t SpareMemory() noexcept {
  const MemoryRooms rooms = CurrentRooms();
  // Headroom comes off before the minimum: rooms 100 and 80 with headrooms 60 and 10 give 40, from
  // the larger room.
  return std::max<std::int64_t>(
      std::min(Beyond(rooms.address, RoomKind::AddressSpace),
               Beyond(rooms.resident, RoomKind::Resident)),
      0);
}

std::int64_t SpareForRows() noexcept {
  return std::max<std::int64_t>(SpareMemory() - shape.lateActions, 0);
}

int ThreadsWithinBudget(int wanted) noexcept {
  const auto stack =
      static_cast<std::int64_t>(SizedThread::StackBytes(kPartStackBytes)) +
      GuardBytes();
  const std::int64_t fit = SpareMemory() / stack;
  // Clamped before narrowing, as an unlimited room's quotient can exceed int; the inner max keeps
  // clamp's bounds ordered when `wanted` is below 1.
  return static_cast<int>(
      std::clamp<std::int64_t>(fit, 1, std::max(wanted, 1)));
}

void SetMemoryRoomSource(std::int64_t (*room)()) noexcept { roomSource = room; }
