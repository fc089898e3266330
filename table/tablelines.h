#pragma once

// The lines of a table's rows, as a file or a copy takes them: the header
// line (tabletexts.h) and then a line per row of a box of cells, each cell
// as the table shows it or as its full value (the shortest text that reads
// back as the stored number), written with the decimal separator passed in.
//
// A line is tab-separated and ends with '\n', or is CSV (RFC 4180) and
// ends with CRLF, its fields separated by a delimiter (';' beside a decimal
// comma, so that a spreadsheet of that region reads the numbers, ','
// elsewhere) and a field that holds the delimiter, a quote, CR or LF
// quoted, its quotes doubled.
//
// Lines are written as UTF-8 (files) or UTF-16 (a copy's text), by one
// rule: LineWriter writes one line, TableLines the lines of a range of a
// table's rows, and MakeLines makes a range's lines on every core, a batch
// at a time, handing the batches over in order while at most a few of them
// wait: a file of any size is written in bounded memory.

#include "tabulation/series.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

class SeriesTable;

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

// A box of a table's cells: rows [firstRow, firstRow + rows), columns
// [firstColumn, firstColumn + columns).
struct CellBox {
  std::int64_t firstRow = 0, rows = 0;
  int firstColumn = 0, columns = 4;
};

// The lines a file or a copy takes of a table: the header line or not,
// then a line per row of `box`. With `cells` empty every cell of the box
// holds its text; otherwise only those within one of `cells` do, the others
// left empty (a scattered selection). The rows the table does not hold (the
// empty rows the grid shows, a stale row) are no data and give no line: a
// range of none of the walk's rows is its header line alone, or nothing.
struct TableRange {
  bool header = true;
  CellBox box;
  std::vector<CellBox> cells;
};

// The header line and every row of the last walk.
TableRange WholeTable(const SeriesTable &table);

// The lines of a range of a table, read from any thread while the rows
// they take stay as they are (a walk may add rows after them meanwhile).
class TableLines {
public:
  // The table outlives the lines.
  TableLines(const SeriesTable &table, TableRange range, LineStyle style);

  // The lines, the header line's included.
  std::int64_t Count() const { return count_; }
  // The rows among them: those of the box that hold the table's data.
  std::int64_t DataRows() const;

  // Appends lines [first, last) to `out`.
  void Append(std::int64_t first, std::int64_t last, std::string &out) const;
  void Append(std::int64_t first, std::int64_t last, std::u16string &out) const;

  // The longest of a sample of lines, in UTF-16 units: a measure of what
  // the lines take.
  std::int64_t LongestSampledLine() const;

private:
  template <class Text>
  void AppendLines(std::int64_t first, std::int64_t last, Text &out) const;
  unsigned CellsOf(std::int64_t row) const;

  const SeriesTable &table_;
  const TableRange range_;
  const LineWriter writer_;
  const std::int64_t walkRows_; // the rows of the walk when the lines were
  const std::int64_t count_;    // taken
};

// Called on the thread that takes the lines, before each batch is handed
// over, with the lines taken so far: for a progress to show.
using LinesTaken = std::function<void(std::int64_t lines)>;

// Makes the lines of `lines` on up to `threads` threads, a batch of lines
// at a time, and hands the batches in order to `take`, on one of them (the
// calling thread's own with a single thread), as soon as each batch and
// those before it are made. A thread that would make a batch too far ahead
// of the one taken next waits (two batches a thread may wait to be taken),
// so the text in flight stays a few megabytes at most. Returns false when
// `stop` is requested before a batch or `take` returns false; true once the
// last batch is taken. What making or taking throws (std::bad_alloc, a
// file's error) is thrown once every thread has stopped.
bool MakeLines(const TableLines &lines, int threads,
               const std::function<bool(std::string &batch)> &take,
               std::stop_token stop = {}, const LinesTaken &taken = {});
bool MakeLines(const TableLines &lines, int threads,
               const std::function<bool(std::u16string &batch)> &take,
               std::stop_token stop = {}, const LinesTaken &taken = {});

// The lines as one text, made on up to `threads` threads, each a part of
// it, which are then put together: at its peak the text is held twice.
// `taken` is called on those threads, before each batch, with the lines
// made so far. False, `out` untouched, when `stop` is requested first.
// std::bad_alloc when memory runs out.
bool MakeText(const TableLines &lines, int threads, QString &out,
              std::stop_token stop = {}, const LinesTaken &taken = {});
