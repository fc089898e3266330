#pragma once

// The CPUs this process may run on: its affinity mask, which taskset, a
// container or a cgroup may narrow below what the machine has.

#include <vector>

// The CPUs of the affinity mask, in increasing order; empty when it cannot be
// read.
std::vector<int> AffinityCpus();

// How many threads can run at once: the CPUs of the affinity mask, or the
// machine's count when the mask cannot be read; at least 1.
int UsableCpus();
