#include "ui/forms/outofmemory.h"

#include <cstdlib>
#include <cstring>

namespace {

// Enough for a message box and what showing it allocates.
constexpr std::size_t kReserveBytes = std::size_t{16} << 20;

void *reserve = nullptr;

} // namespace

EOutOfMemory::EOutOfMemory(const char *message) noexcept {
  std::size_t length = std::strlen(message);
  if (length >= sizeof message_) {
    length = sizeof message_ - 1;
    // Back off over UTF-8 continuation bytes to a whole character.
    while (length > 0 &&
           (static_cast<unsigned char>(message[length]) & 0xC0) == 0x80)
      --length;
  }
  std::memcpy(message_, message, length);
  message_[length] = '\0';
}

void HoldMemoryReserve() noexcept {
  // malloc, not new: address space is what runs out under a limit, and a
  // block this large is mapped on its own and unmapped again when freed.
  if (reserve == nullptr)
    reserve = std::malloc(kReserveBytes);
}

void ReleaseMemoryReserve() noexcept {
  std::free(reserve);
  reserve = nullptr;
}

bool MemoryReserveHeld() noexcept { return reserve != nullptr; }
