#pragma once

// One line of a file or a copy, by one rule: the header line
// (tabletexts.h) or a row's cells, each as the table shows it or as its
// full value (the shortest text that reads back as the stored number),
// written with the decimal separator passed in.
//
// A line is tab-separated and ends with '\n', or is CSV (RFC 4180) and
// ends with CRLF, its fields separated by a delimiter (';' beside a decimal
// comma, so that a spreadsheet of that region reads the numbers, ','
// elsewhere) and a field that holds the delimiter, a quote, CR or LF
// quoted, its quotes doubled. Lines are written as UTF-8 (files) or UTF-16
// (a copy's text).

#include "tabulation/series.h"

#include <cstddef>
#include <string>
#include <string_view>

enum class LineFormat { TabSeparated, Csv };
enum class CellValues { Texts, FullValues };

// How every line of a file or a copy is written.
struct LineStyle {
  LineFormat format = LineFormat::TabSeparated;
  CellValues values = CellValues::Texts;
  std::string separator = ","; // the decimal separator, UTF-8
};

// CSV's delimiter beside a decimal separator.
char CsvDelimiter(std::string_view decimalSeparator);

// The lines of one range of columns, `columns` of them from `firstColumn`
// (0 to 3: x, Y(x), S(x), |Y(x) - S(x)|).
class LineWriter {
public:
  explicit LineWriter(LineStyle style, int firstColumn = 0, int columns = 4);

  int Columns() const { return columns_; }

  // Appends the header line.
  template <class Text> void Header(Text &out) const;
  // Appends the line of `row`; a column whose bit in `cells` (bit 0 the
  // first column of the range) is clear is left empty, and with none set
  // the line has empty fields only.
  template <class Text>
  void Row(const TSeriesRow &row, unsigned cells, Text &out) const;
  // Appends the lines of `count` rows, row i at x[i] with the values
  // rows[i], every cell of the range with its text.
  template <class Text>
  void Rows(const float *x, const RowValues *rows, std::size_t count,
            Text &out) const;

  static constexpr unsigned kAllCells = ~0u;

private:
  template <class Text> void Field(std::string_view text, Text &out) const;
  template <class Text> void Next(Text &out) const;
  template <class Text> void End(Text &out) const;

  LineStyle style_;
  int first_, columns_;
  char delimiter_;
  bool quoteCells_; // a cell's text may hold what CSV quotes
};
