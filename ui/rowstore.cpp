/*
 * Keeps rows in chunks, each an anonymous memory mapping of its own. Put maps every chunk it lacks
 * before it copies, and moves size_ last; Truncate lowers the count first and then drops the
 * chunks past it, which their deleter unmaps.
 */
#include "ui/rowstore.h"

#include "ui/forms/memorybudget.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace {
constexpr std::size_t ChunkBytes(int rows) {
  return static_cast<std::size_t>(rows) * sizeof(TSeriesRow);
}
} // namespace

void RowStore::Unmap::operator()(TSeriesRow *rows) const noexcept {
  munmap(rows, ChunkBytes(kChunkRows));
}

RowStore::Chunk RowStore::NewChunk() {
  constexpr auto bytes = ChunkBytes(kChunkRows);
  if (SpareForRows() < static_cast<std::int64_t>(bytes))
    throw std::bad_alloc();
  void *rows = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure by MAP_FAILED, not by null.
  if (rows == MAP_FAILED)
    throw std::bad_alloc();
  return Chunk(static_cast<TSeriesRow *>(rows));
}

void RowStore::Put(int at, const TSeriesRow *rows, int count) {
  if (count <= 0)
    return;
  // Every chunk the rows need first, then the rows: all of them count, or
  // none does and the rows held are untouched.
  const auto last = static_cast<std::size_t>((at + count - 1) / kChunkRows);
  if (chunks_.capacity() <= last)
    chunks_.reserve(std::max(last + 1, 2 * chunks_.capacity()));
  // Chunks mapped before a refusal stay here uncounted, and a later Put uses them.
  while (chunks_.size() <= last)
    chunks_.push_back(NewChunk());
  for (int done = 0; done < count;) {
    const int i = at + done;
    // A piece ends at its chunk's edge: ten rows put at 65530 split into 6 for chunk 0 and 4 for
    // chunk 1.
    const int n = std::min(count - done, kChunkRows - i % kChunkRows);
    std::copy_n(
        rows + done, n,
        &chunks_[static_cast<std::size_t>(i / kChunkRows)][i % kChunkRows]);
    done += n;
  }
  size_ = std::max(size_, at + count);
}

void RowStore::Truncate(int size) {
  size_ = std::min(size_, size);
  chunks_.resize(
      static_cast<std::size_t>((size_ + kChunkRows - 1) / kChunkRows));
}
