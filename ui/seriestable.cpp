#include "ui/seriestable.h"

#include "tabulation/rowtexts.h"

#include <new>

namespace {
QString FromUtf8(const std::string &text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

SeriesTable::SeriesTable(std::string decimalSeparator)
    : separator_(std::move(decimalSeparator)) {}

// Both run while the view paints or shows a tooltip, where nothing may
// throw through Qt's code: a text that finds no memory is left empty, and the
// cell shows it on a later paint.

QString SeriesTable::CellText(int col, int row) const {
  try {
    return FromUtf8(::CellText(rows_.At(row), col, separator_));
  } catch (const std::bad_alloc &) {
    return {};
  }
}

QString SeriesTable::FullValue(int col, int row) const {
  try {
    return FromUtf8(FullValueText(rows_.At(row), col, separator_));
  } catch (const std::bad_alloc &) {
    return {};
  }
}
