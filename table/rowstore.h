#pragma once

// The walk's rows as they are kept for the table: 8 bytes a row, y and s.
// The rest of a row follows from them and from the walk: x from the x kept
// at a checkpoint every kRowsPerX rows by the walk's own steps (NextX,
// tabulation/series.h), and |Y - S| by the row's own RowDiff. Rows are
// formed again on every read, bit for bit the rows that were put; a read
// costs at most kRowsPerX - 1 steps of x, about as much as the row's texts
// cost anyway, and the checkpoints half a byte a row.
//
// The rows live in fixed-size chunks, so that growing to tens of millions of
// rows never copies or doubles the memory. Each chunk is mapped from the
// system on its own and unmapped when its rows go, so that a table replaced
// or cut gives its memory back at once.
//
// A new chunk is taken only when it fits into what the store's budget says
// the rows may still take (RowBudget; the window's is its memory budget,
// which never gives the window's headroom to rows). The budget is read
// afresh after a cut, and again whenever the rows have taken half of what
// it spared the last time, or 64 MB.
//
// Reads are safe from several threads at once while nothing is put. The
// walk engine's workers write rows in place (Keep) beyond Size(), within
// what Reserve() mapped, while the GUI thread reads the rows below it.

#include "tabulation/series.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The bytes rows may still take, asked before a chunk is mapped; an empty
// budget lets the rows take what the system gives.
using RowBudget = std::function<std::int64_t()>;

class RowStore {
public:
  explicit RowStore(RowBudget budget = {}) : budget_(std::move(budget)) {}

  int Size() const { return size_; }
  TSeriesRow At(int i) const;
  // Row i with only what column `column` (0 to 3) shows formed, the rest 0:
  // the texts of y, s and |Y - S| cost no steps of x.
  TSeriesRow ForColumn(int i, int column) const;
  // The walk's h, which steps the x of every row after a checkpoint: set it
  // before the rows of a walk are put, while the store holds at most its
  // first row (a checkpoint, whose x is kept whole).
  void SetStep(float h) { h_ = h; }
  // Rows at, at + 1, ... at + count - 1, for 0 <= at <= Size(): those from
  // Size() on are appended. Each row's x is NextX of the x before it. The
  // store grows before it counts: when the budget or the system refuses a
  // chunk it throws std::bad_alloc and holds just the rows it held.
  void Put(int at, const TSeriesRow *rows, int count);
  // The same for rows from x = firstX on, as the walk engine hands them over
  // (tabulation/rowqueue.h): x is stepped with the store's h.
  void Put(int at, float firstX, const RowValues *rows, int count);
  // Keeps the first `size` rows and gives the chunks past them back.
  void Truncate(int size);

  // Maps chunks until the store can hold `rows` rows (never fewer than it
  // holds): std::bad_alloc when the budget or the system refuses one, the
  // chunks mapped before it kept.
  void Reserve(int rows);
  // The rows the chunks mapped can hold.
  int Capacity() const;
  // Writes rows at, at + 1, ... at + count - 1 below Capacity(), row i at
  // x[i], without counting them: from any thread, for rows no
  // other call writes at the same time and that no read looks at before
  // Commit() counts them.
  void Keep(std::int64_t at, const float *x, const RowValues *rows,
            std::size_t count) noexcept;
  // The rows written by Keep() below `size` count: Size() is `size`.
  void Commit(int size);

  static constexpr int kRowsPerX = 8;
  static constexpr int kChunkRows = 1 << 16;

private:
  struct Chunk {
    RowValues values[kChunkRows];
    float x[kChunkRows / kRowsPerX]; // of rows 0, kRowsPerX, ...
  };
  struct Unmap {
    void operator()(Chunk *chunk) const noexcept;
  };
  using ChunkPtr = std::unique_ptr<Chunk, Unmap>;
  ChunkPtr NewChunk();
  void Set(int i, float x, RowValues values);
  float X(const Chunk &chunk, int j) const;

  // Space for every chunk an int can count, so that mapping one never moves
  // the others' pointers under a worker's Keep(); the pages untouched cost
  // nothing.
  static constexpr std::size_t kMaxChunks = (std::size_t{1} << 31) / kChunkRows;
  std::vector<ChunkPtr> chunks_;
  static constexpr std::int64_t kRereadBytes = std::int64_t{64} << 20;

  RowBudget budget_;
  float h_ = 0;
  int size_ = 0;
  std::int64_t allowance_ = 0; // bytes of chunks the budget allowed, not taken
};
