#include "ui/rowstore.h"

void RowStore::Set(int i, const TSeriesRow &row) {
  if (i == size_) {
    if (size_ % kChunkRows == 0)
      chunks_.push_back(
          std::make_unique_for_overwrite<TSeriesRow[]>(kChunkRows));
    ++size_;
  }
  chunks_[static_cast<std::size_t>(i / kChunkRows)][i % kChunkRows] = row;
}

void RowStore::Truncate(int size) {
  if (size >= size_)
    return;
  size_ = size;
  chunks_.resize(
      static_cast<std::size_t>((size + kChunkRows - 1) / kChunkRows));
}
