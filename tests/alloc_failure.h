#pragma once

// Makes allocations of one size fail with std::bad_alloc, to show how code
// under test copes, and counts what operator new holds, to show what code
// under test leaves behind. Linking alloc_failure.cpp replaces the global
// operator new and delete of the test program.

#include <cstddef>

// From now on, allocations of exactly `size` bytes fail once `granted` more
// of them have succeeded; size 0 lets every allocation succeed again.
void FailAllocationsOf(std::size_t size, int granted);
// How many allocations have failed so far.
int FailedAllocations();

// The bytes operator new has given and delete not yet taken back, on every
// thread.
long long HeapBytesInUse();
