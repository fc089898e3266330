#pragma once

// The texts of one table row, from the walk's numbers: the four cells as the
// table shows them, and the full value of each for its tooltip.

#include "tabulation/series.h"

#include <array>
#include <string>
#include <string_view>

// The four cell texts of a table row: x, Y(x), S(x) and |Y(x) - S(x)|, with
// one decimal for x and six for the others.
std::array<std::string, 4> CellTexts(const TSeriesRow &row,
                                     std::string_view decimalSeparator);

// The text of one of those cells (column 0 to 3) alone.
std::string CellText(const TSeriesRow &row, int column,
                     std::string_view decimalSeparator);

// The shortest text that gives back the stored value of one cell exactly.
std::string FullValueText(const TSeriesRow &row, int column,
                          std::string_view decimalSeparator);

// The same texts appended to `out`, for the lines of a file or a copy.
void AppendCellText(const TSeriesRow &row, int column,
                    std::string_view decimalSeparator, std::string &out);
void AppendFullValueText(const TSeriesRow &row, int column,
                         std::string_view decimalSeparator, std::string &out);
