/*
 * Every request passes the size check before it reaches malloc, and blocks are weighed by
 * malloc_usable_size both when given and when freed, so a freed block takes off the total what it
 * added, while relaxed atomics keep the counts whole across threads.
 */
#include "alloc_failure.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Kept out of the tests' own files so that the compiler, not seeing the
// replacement, cannot take free() on memory from operator new for a mismatch.
namespace {
std::atomic<std::size_t> gFailSize{0};
std::atomic<int> gGranted{0};
std::atomic<long long> gInUse{0};
std::atomic<int> gFailed{0};

void *Counted(void *p) {
  gInUse.fetch_add(static_cast<long long>(malloc_usable_size(p)),
                   std::memory_order_relaxed);
  return p;
}
void Free(void *p) {
  if (p != nullptr)
    gInUse.fetch_sub(static_cast<long long>(malloc_usable_size(p)),
                     std::memory_order_relaxed);
  std::free(p);
}
} // namespace

int FailedAllocations() { return gFailed.load(std::memory_order_relaxed); }

long long HeapBytesInUse() { return gInUse.load(std::memory_order_relaxed); }

void FailAllocationsOf(std::size_t size, int granted) {
  gGranted.store(granted, std::memory_order_relaxed);
  gFailSize.store(size, std::memory_order_relaxed);
}

void *operator new(std::size_t size) {
  // Only a matching size uses up a grant: with 2 granted, the fetched values 2 and 1 pass, then 0
  // and below fail.
  if (size == gFailSize.load(std::memory_order_relaxed) &&
      gGranted.fetch_sub(1, std::memory_order_relaxed) <= 0) {
    gFailed.fetch_add(1, std::memory_order_relaxed);
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which would look like exhausted memory here.
  if (void *p = std::malloc(size == 0 ? 1 : size))
    return Counted(p);
  throw std::bad_alloc();
}

void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  try {
    // Going through the throwing form gives both the same failures and counts.
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void *p) noexcept { Free(p); }
void operator delete(void *p, std::size_t) noexcept { Free(p); }
