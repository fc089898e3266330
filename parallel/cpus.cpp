/*
 * Turns the kernel's affinity mask into a CPU list whose length serves as the thread count.
 */
#include "parallel/cpus.h"

#include <sched.h>

#include <algorithm>
#include <thread>

std::vector<int> AffinityCpus() {
  std::vector<int> cpus;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &set))
        cpus.push_back(cpu);
  return cpus;
}

int UsableCpus() {
  if (const std::size_t cpus = AffinityCpus().size(); cpus > 0)
    return static_cast<int>(cpus);
  // hardware_concurrency() may return 0 for unknown, hence the floor.
  return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}
