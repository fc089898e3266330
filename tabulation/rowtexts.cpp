/*
 * Turns one row's numbers into text in two ways: rounded through FloatToStrF for the cells, exact
 * through AppendShortestText for the full values. Each way has a single switch on the column,
 * which its string-returning and appending forms share, so both give the same text.
 */
#include "tabulation/rowtexts.h"

#include "tabulation/shortest.h"
#include "tabulation/texts.h"

std::array<std::string, 4> CellTexts(const TSeriesRow &row,
                                     std::string_view decimalSeparator) {
  return {
      CellText(row, 0, decimalSeparator), CellText(row, 1, decimalSeparator),
      CellText(row, 2, decimalSeparator), CellText(row, 3, decimalSeparator)};
}

std::string CellText(const TSeriesRow &row, int column,
                     std::string_view decimalSeparator) {
  switch (column) {
  case 0:
    // Five significant digits outrank the one decimal: with a comma, 12345.75 gives "12346,0", and
    // 123456 switches to "1,2346E+5".
    return FloatToStrF(row.x, 5, 1, decimalSeparator);
  case 1:
    return FloatToStrF(row.y, 8, 6, decimalSeparator);
  case 2:
    return FloatToStrF(row.s, 8, 6, decimalSeparator);
  // Every column other than 0 to 2 lands here, so an out-of-range one yields diff, not an error.
  default:
    return FloatToStrF(row.diff, 8, 6, decimalSeparator);
  }
}

std::string FullValueText(const TSeriesRow &row, int column,
                          std::string_view decimalSeparator) {
  std::string text;
  AppendFullValueText(row, column, decimalSeparator, text);
  return text;
}

void AppendCellText(const TSeriesRow &row, int column,
                    std::string_view decimalSeparator, std::string &out) {
  // A cell's text is short: it mostly fits a string's own buffer, no heap.
  out += CellText(row, column, decimalSeparator);
}

void AppendFullValueText(const TSeriesRow &row, int column,
                         std::string_view decimalSeparator, std::string &out) {
  switch (column) {
  case 0:
    // Keep the float overload: the single nearest 0.1 gives "0.1", but widened to double it would
    // give "0.10000000149011612".
    AppendShortestText(row.x, decimalSeparator, out);
    break;
  case 1:
    AppendShortestText(row.y, decimalSeparator, out);
    break;
  case 2:
    AppendShortestText(row.s, decimalSeparator, out);
    break;
  default:
    AppendShortestText(row.diff, decimalSeparator, out);
    break;
  }
}
