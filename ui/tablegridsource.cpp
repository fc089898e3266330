#include "ui/tablegridsource.h"

#include "table/seriestable.h"
#include "tabulation/rowtexts.h"
#include "ui/uitexts.h"

#include <new>

namespace {
QString FromUtf8(const std::string &text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

TableGridSource::TableGridSource(const SeriesTable &table,
                                 std::string decimalSeparator)
    : table_(table), separator_(std::move(decimalSeparator)) {}

int TableGridSource::RowCount() const { return table_.Size(); }

// Both run while the view paints or shows a tooltip, where nothing may
// throw through Qt's code: a text that finds no memory is left empty, and the
// cell shows it on a later paint.

QString TableGridSource::CellText(int col, int row) const {
  if (full_)
    return FullValue(col, row);
  try {
    return FromUtf8(::CellText(table_.ForColumn(row, col), col, separator_));
  } catch (const std::bad_alloc &) {
    return {};
  }
}

QString TableGridSource::FullValue(int col, int row) const {
  try {
    return FromUtf8(FullValueText(table_.ForColumn(row, col), col, separator_));
  } catch (const std::bad_alloc &) {
    return {};
  }
}

// The grid's own copy, which the window replaces with the table's lines
// (table/tablelines.h): the same text, but never short.
void TableGridSource::AppendCellText(int col, int row,
                                     std::u16string &out) const {
  const auto value = table_.ForColumn(row, col);
  AppendUtf16(FromUtf8(full_ ? FullValueText(value, col, separator_)
                             : ::CellText(value, col, separator_)),
              out);
}

QString TableGridSource::StaleNote() const {
  return table_.HoldsStaleRow() ? QString::fromUtf8(uitext::kStaleRowNote)
                                : QString();
}
