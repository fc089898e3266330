#pragma once

// The walk's rows as they are kept for the table: 24 bytes a row, in
// fixed-size chunks, so that growing to tens of millions of rows never copies
// or doubles the memory.

#include "tabulation/series.h"

#include <memory>
#include <vector>

class RowStore {
public:
  int Size() const { return size_; }
  const TSeriesRow &At(int i) const {
    return chunks_[static_cast<std::size_t>(i / kChunkRows)][i % kChunkRows];
  }
  // Rows at, at + 1, ... at + count - 1, for 0 <= at <= Size(): those from
  // Size() on are appended. The store grows before it counts: when memory
  // runs out it throws std::bad_alloc and holds just the rows it held.
  void Put(int at, const TSeriesRow *rows, int count);
  // Keeps the first `size` rows and gives the chunks past them back.
  void Truncate(int size);

private:
  static constexpr int kChunkRows = 1 << 16;

  std::vector<std::unique_ptr<TSeriesRow[]>> chunks_;
  int size_ = 0;
};
