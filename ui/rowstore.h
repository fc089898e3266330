#pragma once

// The walk's rows as they are kept for the table: 24 bytes a row, in
// fixed-size chunks, so that growing to tens of millions of rows never copies
// or doubles the memory. Each chunk is mapped from the system on its own and
// unmapped when the rows go, so that a table replaced or cut gives its memory
// back at once.
//
// A new chunk is taken only when it fits into what the memory budget spares
// for rows (SpareForRows(), ui/forms/memorybudget.h): the window's headroom
// is never given to rows.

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
  // Size() on are appended. The store grows before it counts: when the
  // budget or the system refuses a chunk it throws std::bad_alloc and holds
  // just the rows it held.
  void Put(int at, const TSeriesRow *rows, int count);
  // Keeps the first `size` rows and gives the chunks past them back.
  void Truncate(int size);

private:
  static constexpr int kChunkRows = 1 << 16;

  struct Unmap {
    void operator()(TSeriesRow *rows) const noexcept;
  };
  using Chunk = std::unique_ptr<TSeriesRow[], Unmap>;
  static Chunk NewChunk();

  std::vector<Chunk> chunks_;
  int size_ = 0;
};
