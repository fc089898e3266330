/*
 * Maps line numbers to table rows and forms their text. The row count is taken once, at
 * construction, so rows a walk adds later change neither Count() nor what a line holds. Append()
 * works from line numbers alone and keeps no position, so separate spans can be made
 * independently.
 */
#include "table/tablelines.h"

#include "table/seriestable.h"

#include <algorithm>

namespace {
// Lines measured to foresee what a text takes.
constexpr int kSampledLines = 32;
} // namespace

TableRange WholeTable(const SeriesTable &table) {
  return {true, {0, table.WalkRows(), 0, 4}, {}};
}

// The order of the members matters: count_ calls DataRows(), which reads range_ and walkRows_, so
// both are declared before it.
TableLines::TableLines(const SeriesTable &table, TableRange range,
                       LineStyle style)
    : table_(table), range_(std::move(range)),
      writer_(std::move(style), range_.box.firstColumn, range_.box.columns),
      walkRows_(table.WalkRows()),
      count_((range_.header ? 1 : 0) + DataRows()) {}

// Both ends are cut to the walk's rows: of 10 rows, a box of 5 from row 8 gives 2, and one from
// row 12 gives 0.
std::int64_t TableLines::DataRows() const {
  const std::int64_t first = std::min(range_.box.firstRow, walkRows_);
  const std::int64_t last =
      std::min(range_.box.firstRow + range_.box.rows, walkRows_);
  return std::max<std::int64_t>(0, last - first);
}

// The columns of the range a row's line fills: all of them but where a
// scattered selection leaves some out, none for a row the table does not
// hold.
unsigned TableLines::CellsOf(std::int64_t row) const {
  if (row >= walkRows_)
    return 0;
  if (range_.cells.empty())
    return LineWriter::kAllCells;
  unsigned cells = 0;
  for (const CellBox &box : range_.cells)
    if (row >= box.firstRow && row < box.firstRow + box.rows)
      for (int c = 0; c < box.columns; ++c) {
        // Bits count from the range's first column: with firstColumn 1, table column 2 sets bit 1.
        const int at = box.firstColumn + c - range_.box.firstColumn;
        if (at >= 0 && at < range_.box.columns)
          cells |= 1u << at;
      }
  return cells;
}

template <class Text>
void TableLines::AppendLines(std::int64_t first, std::int64_t last,
                             Text &out) const {
  const std::int64_t headerLines = range_.header ? 1 : 0;
  for (std::int64_t line = first; line < last; ++line) {
    if (line < headerLines) {
      writer_.Header(out);
      continue;
    }
    const std::int64_t row = range_.box.firstRow + line - headerLines;
    const unsigned cells = CellsOf(row);
    // A row with no cells to fill is never read from the table.
    writer_.Row(cells != 0 ? table_.WalkRow(static_cast<int>(row))
                           : TSeriesRow{},
                cells, out);
  }
}

void TableLines::Append(std::int64_t first, std::int64_t last,
                        std::string &out) const {
  AppendLines(first, last, out);
}

void TableLines::Append(std::int64_t first, std::int64_t last,
                        std::u16string &out) const {
  AppendLines(first, last, out);
}

std::int64_t TableLines::LongestSampledLine() const {
  std::int64_t longest = 0;
  std::u16string line;
  for (int k = 0; k < kSampledLines && count_ > 0; ++k) {
    // Spreads the samples from the first line to the last: 63 lines give 0, 2, ... 62. Fewer than
    // 32 lines repeat some, which leaves the maximum unchanged.
    const std::int64_t i = (count_ - 1) * k / (kSampledLines - 1);
    line.clear();
    Append(i, i + 1, line);
    longest = std::max(longest, static_cast<std::int64_t>(line.size()));
  }
  return longest;
}
