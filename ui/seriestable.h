#pragma once

// The rows of the last walk as the table shows them: kept compactly as
// numbers, their cell texts written only when a cell is shown or copied, the
// full value of a cell given for its tooltip. Row i of the table model is
// data row i + 1 of the grid.
//
// A walk that gives no row keeps row 1 of the walk before on show; until a
// row of the new walk is put, that row is marked kept: it is not the last
// walk's data, and nothing that takes the walk's rows takes it.

#include "tabulation/rowqueue.h"
#include "tabulation/series.h"
#include "ui/forms/gridrowsource.h"
#include "ui/rowstore.h"

#include <string>

class SeriesTable : public TGridRowSource, public RowKeeper {
public:
  // The decimal separator of every text, UTF-8.
  explicit SeriesTable(std::string decimalSeparator);

  int Size() const { return rows_.Size(); }
  // Formed afresh from what the store keeps (ui/rowstore.h).
  TSeriesRow Row(int i) const {
    return kept_ && i == 0 ? keptRow_ : rows_.At(i);
  }
  // The h of the walk whose rows are put next; the table holds at most one
  // row then.
  void SetStep(float h) { rows_.SetStep(h); }
  // Rows from `at` on (at <= Size()), those from Size() on appended, from
  // x = firstX on in the walk's steps, as the engine hands them over. When
  // memory runs out, std::bad_alloc, and the table is as it was.
  void Put(int at, float firstX, const RowValues *rows, int count) {
    rows_.Put(at, firstX, rows, count);
    kept_ = false;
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
    kept_ = kept_ && size == 0;
  }
  // The chunks beyond the rows held go back.
  void GiveBackRoom() { rows_.Truncate(rows_.Size()); }

  // A walk starts: the rows held (at most one) stay on show, marked kept,
  // until it puts its first row; shown from a copy, since the walk's first
  // row is written in its place before it counts.
  void KeepForNextWalk() {
    if (rows_.Size() == 0)
      kept_ = false;
    else if (!kept_) { // still kept: a walk since may have written row 0
      keptRow_ = rows_.At(0);
      kept_ = true;
    }
  }
  bool HoldsKeptRow() const { return kept_; }
  // The rows of the last walk: none while row 1 is kept from the one
  // before.
  int WalkRows() const { return kept_ ? 0 : rows_.Size(); }

  int RowCount() const override { return rows_.Size(); }
  QString CellText(int col, int row) const override;
  QString FullValue(int col, int row) const override;
  void AppendCellText(int col, int row, std::u16string &out) const override;
  QString KeptNote() const override;

private:
  std::string separator_;
  TSeriesRow ColumnRow(int row, int col) const {
    return kept_ && row == 0 ? keptRow_ : rows_.ForColumn(row, col);
  }

  RowStore rows_;
  bool kept_ = false;
  TSeriesRow keptRow_{};
};
