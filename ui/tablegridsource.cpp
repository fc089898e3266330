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
  try {
    return FromUtf8(::CellText(table_.ForColumn(row, col), col, separator_));
  } catch (const std::bad_alloc &) {
    return {};
  }
}

void TableGridSource::AppendCellText(int col, int row,
                                     std::u16string &out) const {
  const std::string text =
      ::CellText(table_.ForColumn(row, col), col, separator_);
  // Digits, signs and most separators are ASCII: one UTF-16 unit a byte,
  // written in place (the copy reserved room for its lines).
  const std::size_t at = out.size();
  out.resize(at + text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      out.resize(at);
      AppendUtf16(FromUtf8(text), out);
      return;
    }
    out[at + i] = byte;
  }
}

QString TableGridSource::FullValue(int col, int row) const {
  try {
    return FromUtf8(FullValueText(table_.ForColumn(row, col), col, separator_));
  } catch (const std::bad_alloc &) {
    return {};
  }
}

QString TableGridSource::StaleNote() const {
  return table_.HoldsStaleRow() ? QString::fromUtf8(uitext::kStaleRowNote)
                                : QString();
}
