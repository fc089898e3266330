#include "table/rowstore.h"

#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

void RowStore::Unmap::operator()(Chunk *chunk) const noexcept {
  munmap(chunk, sizeof(Chunk));
}

RowStore::ChunkPtr RowStore::NewChunk() {
  // A whole number of pages: nothing of a page goes to waste.
  static_assert(sizeof(Chunk) % 4096 == 0);
  constexpr auto bytes = static_cast<std::int64_t>(sizeof(Chunk));
  if (budget_ && allowance_ < bytes) {
    // Reading the budget costs system calls enough to slow a fast walk when
    // made for every chunk: it is read again once the rows have taken half
    // of what it spared, and at least every kRereadBytes.
    const std::int64_t spare = budget_();
    if (spare < bytes)
      throw std::bad_alloc();
    allowance_ = std::clamp(spare / 2, bytes, kRereadBytes);
  }
  void *chunk = mmap(nullptr, sizeof(Chunk), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (chunk == MAP_FAILED)
    throw std::bad_alloc();
  if (budget_)
    allowance_ -= bytes;
  return ChunkPtr(static_cast<Chunk *>(chunk));
}

// The x of row j of the chunk: the walk's steps from its checkpoint.
float RowStore::X(const Chunk &chunk, int j) const {
  float x = chunk.x[j / kRowsPerX];
  for (int k = j % kRowsPerX; k > 0; --k)
    x = NextX(x, h_);
  return x;
}

TSeriesRow RowStore::At(int i) const {
  const Chunk &chunk = *chunks_[static_cast<std::size_t>(i / kChunkRows)];
  const int j = i % kChunkRows;
  return RowOf(X(chunk, j), chunk.values[j]);
}

TSeriesRow RowStore::ForColumn(int i, int column) const {
  const Chunk &chunk = *chunks_[static_cast<std::size_t>(i / kChunkRows)];
  const int j = i % kChunkRows;
  const RowValues v = chunk.values[j];
  return {column == 0 ? X(chunk, j) : 0.0f, v.y, v.s,
          column == 3 ? RowDiff(v.y, v.s) : 0.0};
}

void RowStore::Reserve(int rows) {
  if (rows <= Capacity())
    return;
  if (chunks_.capacity() < kMaxChunks)
    chunks_.reserve(kMaxChunks); // once: 256 KB of address space
  const auto last = static_cast<std::size_t>((rows - 1) / kChunkRows);
  while (chunks_.size() <= last)
    chunks_.push_back(NewChunk());
}

int RowStore::Capacity() const {
  return static_cast<int>(
      std::min<std::size_t>(chunks_.size() * kChunkRows, INT_MAX));
}

void RowStore::Keep(std::int64_t at, const float *x, const RowValues *rows,
                    std::size_t count) noexcept {
  // A run of rows in each chunk: its values at once, and the x of each
  // checkpoint among them.
  while (count > 0) {
    Chunk &chunk = *chunks_[static_cast<std::size_t>(at / kChunkRows)];
    const auto j = static_cast<std::size_t>(at % kChunkRows);
    const std::size_t run = std::min<std::size_t>(count, kChunkRows - j);
    std::memcpy(chunk.values + j, rows, run * sizeof(RowValues));
    for (std::size_t k = (kRowsPerX - j % kRowsPerX) % kRowsPerX; k < run;
         k += kRowsPerX)
      chunk.x[(j + k) / kRowsPerX] = x[k];
    at += static_cast<std::int64_t>(run);
    x += run;
    rows += run;
    count -= run;
  }
}

void RowStore::Commit(int size) { size_ = size; }

void RowStore::Set(int i, float x, RowValues values) {
  Chunk &chunk = *chunks_[static_cast<std::size_t>(i / kChunkRows)];
  const int j = i % kChunkRows;
  chunk.values[j] = values;
  if (j % kRowsPerX == 0)
    chunk.x[j / kRowsPerX] = x;
}

void RowStore::Put(int at, const TSeriesRow *rows, int count) {
  if (count <= 0)
    return;
  // Every chunk the rows need first, then the rows: all of them count, or
  // none does and the rows held are untouched.
  Reserve(at + count);
  for (int done = 0; done < count; ++done)
    Set(at + done, rows[done].x, {rows[done].y, rows[done].s});
  size_ = std::max(size_, at + count);
}

void RowStore::Put(int at, float firstX, const RowValues *rows, int count) {
  if (count <= 0)
    return;
  Reserve(at + count);
  float x = firstX;
  for (int done = 0; done < count; ++done, x = NextX(x, h_))
    Set(at + done, x, rows[done]);
  size_ = std::max(size_, at + count);
}

void RowStore::Truncate(int size) {
  size_ = std::min(size_, size);
  chunks_.resize(
      static_cast<std::size_t>((size_ + kChunkRows - 1) / kChunkRows));
  allowance_ = 0; // the next rows read the budget afresh
}
