#include "ui/rowstore.h"

#include <algorithm>

void RowStore::Put(int at, const TSeriesRow *rows, int count) {
  if (count <= 0)
    return;
  // Every chunk the rows need first, then the rows: all of them count, or
  // none does and the rows held are untouched.
  const auto last = static_cast<std::size_t>((at + count - 1) / kChunkRows);
  while (chunks_.size() <= last)
    chunks_.push_back(std::make_unique_for_overwrite<TSeriesRow[]>(kChunkRows));
  for (int done = 0; done < count;) {
    const int i = at + done;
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
