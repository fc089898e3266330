#include "ui/seriestable.h"

#include "tabulation/rowtexts.h"

namespace {
QString FromUtf8(const std::string &text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

SeriesTable::SeriesTable(std::string decimalSeparator)
    : separator_(std::move(decimalSeparator)) {}

QString SeriesTable::CellText(int col, int row) const {
  return FromUtf8(::CellText(rows_.At(row), col, separator_));
}

QString SeriesTable::FullValue(int col, int row) const {
  return FromUtf8(FullValueText(rows_.At(row), col, separator_));
}
