#pragma once

// The rows of the last walk, as the table holds them: kept compactly as
// numbers by a RowStore (rowstore.h), each formed again when it is read.
// The window's grid shows them, the plot draws them and the lines of a
// file or a copy are made from them (tablelines.h).
//
// A walk that gives no row leaves row 0 of the walk before on show; until a
// row of the new walk is put, that row is stale: it is not the last walk's
// data, and nothing that takes the walk's rows takes it.

#include "table/rowstore.h"
#include "tabulation/rowqueue.h"
#include "tabulation/series.h"

#include <cstdint>

class SeriesTable : public RowKeeper {
public:
  // The rows take at most what `budget` spares (rowstore.h).
  explicit SeriesTable(RowBudget budget = {}) : rows_(std::move(budget)) {}

  int Size() const { return rows_.Size(); }
  // Formed afresh from what the store holds (table/rowstore.h).
  TSeriesRow Row(int i) const {
    return stale_ && i == 0 ? staleRow_ : rows_.At(i);
  }
  // Row i with only what column `column` (0 to 3) shows formed, the rest 0.
  TSeriesRow ForColumn(int i, int column) const {
    return stale_ && i == 0 ? staleRow_ : rows_.ForColumn(i, column);
  }
  // Row i of the store, for i < WalkRows(): what a file or a copy reads,
  // on any thread, while a walk adds rows after it.
  TSeriesRow WalkRow(int i) const { return rows_.At(i); }
  // The h of the walk whose rows are put next; the table holds at most one
  // row then. A walk on the engine with the table as its keeper tells it
  // itself (Open).
  void SetStep(float h) { rows_.SetStep(h); }
  void Open(const WalkInputs &walk) noexcept override { SetStep(walk.h); }
  // Rows from `at` on (at <= Size()), those from Size() on appended, from
  // x = firstX on in the walk's steps, as the engine hands them over. When
  // memory runs out, std::bad_alloc, and the table is as it was.
  void Put(int at, float firstX, const RowValues *rows, int count) {
    rows_.Put(at, firstX, rows, count);
    stale_ = false;
  }
  void Truncate(int size) { rows_.Truncate(size); }

  // The walk engine's workers write rows in place (RowKeeper, see
  // RowStore::Keep) within the room Reserve() made, and Commit() counts
  // them: rows 0 .. size - 1 are the walk's from then on. Reserve: when
  // memory runs out, std::bad_alloc, with the room made before it kept.
  void Reserve(int rows) { rows_.Reserve(rows); }
  int Room() const { return rows_.Capacity(); }
  void Keep(std::int64_t first, const float *x, const RowValues *rows,
            std::size_t count) noexcept override {
    rows_.Keep(first, x, rows, count);
  }
  void Commit(int size) {
    rows_.Commit(size);
    stale_ = stale_ && size == 0;
  }
  // The chunks beyond the rows held go back.
  void GiveBackRoom() { rows_.Truncate(rows_.Size()); }

  // A walk starts: the rows held (at most one) stay on show, stale, until
  // it puts its first row; shown from a copy, since the walk's first row is
  // written in its place before it counts.
  void LeaveRowForNextWalk() {
    if (rows_.Size() == 0)
      stale_ = false;
    else if (!stale_) { // still stale: a walk since may have written row 0
      staleRow_ = rows_.At(0);
      stale_ = true;
    }
  }
  bool HoldsStaleRow() const { return stale_; }
  // The rows of the last walk: none while row 0 is stale.
  int WalkRows() const { return stale_ ? 0 : rows_.Size(); }

private:
  RowStore rows_;
  bool stale_ = false;
  TSeriesRow staleRow_{};
};
