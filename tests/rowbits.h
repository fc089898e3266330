#pragma once

// Rows compared as the walk made them: bit for bit, field by field (the
// padding after s is no part of a row).

#include "tabulation/series.h"

#include <cstring>

inline bool SameBits(const TSeriesRow &p, const TSeriesRow &q) {
  return std::memcmp(&p.x, &q.x, sizeof p.x) == 0 &&
         std::memcmp(&p.y, &q.y, sizeof p.y) == 0 &&
         std::memcmp(&p.s, &q.s, sizeof p.s) == 0 &&
         std::memcmp(&p.diff, &q.diff, sizeof p.diff) == 0;
}
