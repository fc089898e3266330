#pragma once

// Running out of memory, as the boundary that shows errors meets it.
//
// EOutOfMemory is a std::bad_alloc that carries a message for the user. Its
// text sits in a fixed buffer inside the object, so that throwing it, copying
// it and reading what() need no heap: it is made at the moment the heap has
// just refused.
//
// The emergency reserve is a block of address space held while all is well
// and given back when a std::bad_alloc reaches the boundary, so that the
// message box that says so can be built; the boundary takes it again once
// the box is closed.

#include <cstddef>
#include <new>

class EOutOfMemory : public std::bad_alloc {
public:
  // The UTF-8 message, cut at a character boundary if it does not fit.
  explicit EOutOfMemory(const char *message) noexcept;
  const char *what() const noexcept override { return message_; }

private:
  char message_[256];
};

// Takes the reserve if it is not held (and memory allows); never throws.
void HoldMemoryReserve() noexcept;
// Gives the reserve back to the system.
void ReleaseMemoryReserve() noexcept;
bool MemoryReserveHeld() noexcept;
