#pragma once

// A field of /proc/self/status (VmRSS:, VmHWM:, VmSize:, VmPeak:) in bytes,
// or 0 where it is missing: how the memory benchmarks see the process as a
// user's tools do.

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

inline double StatusBytes(const char *field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0)
      return std::strtod(line.c_str() + std::strlen(field), nullptr) * 1024;
  return 0;
}
