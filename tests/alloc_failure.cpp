#include "alloc_failure.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Kept out of the tests' own files so that the compiler, not seeing the
// replacement, cannot take free() on memory from operator new for a mismatch.
namespace {
std::atomic<std::size_t> gFailSize{0};
std::atomic<int> gGranted{0};
} // namespace

void FailAllocationsOf(std::size_t size, int granted) {
  gGranted.store(granted, std::memory_order_relaxed);
  gFailSize.store(size, std::memory_order_relaxed);
}

void *operator new(std::size_t size) {
  if (size == gFailSize.load(std::memory_order_relaxed) &&
      gGranted.fetch_sub(1, std::memory_order_relaxed) <= 0)
    throw std::bad_alloc();
  if (void *p = std::malloc(size == 0 ? 1 : size))
    return p;
  throw std::bad_alloc();
}

void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
