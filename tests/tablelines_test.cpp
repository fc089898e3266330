// The lines of a table's rows, as files and copies take them: any range of
// rows and columns cell by cell, made on every core in order whatever
// threads can start, and ended by a stop or a failure with nothing half
// made. And a walk streamed into a file with no table between, as the
// command line writes one.

#include "parallel/foreachrange.h"
#include "table/linebatches.h"
#include "table/seriestable.h"
#include "table/walkfile.h"
#include "tabulation/rowtexts.h"
#include "tabulation/series.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

constexpr float kH = 0.000001f;

// 200 001 rows of the walk from 0 to 0,2 (several chunks of the store),
// each as the serial walk gives it.
const std::vector<TSeriesRow> &SerialRows() {
  static const std::vector<TSeriesRow> rows = [] {
    std::vector<TSeriesRow> out;
    TabulateSeries(0.0f, 0.2f, kH, 3,
                   [&](const TSeriesRow &row) { out.push_back(row); });
    return out;
  }();
  return rows;
}

// A table holding them, put as the engine hands rows over.
const SeriesTable &Table() {
  static const SeriesTable table = [] {
    SeriesTable t;
    t.SetStep(kH);
    std::vector<RowValues> values;
    for (const TSeriesRow &row : SerialRows())
      values.push_back({row.y, row.s});
    t.Put(0, SerialRows()[0].x, values.data(), static_cast<int>(values.size()));
    return t;
  }();
  return table;
}

// What a line holds, written out cell by cell from the serial walk's rows.
std::string Expected(const TableRange &range, const LineStyle &style) {
  const char *const header[] = {"x", "Y(x)", "S(x)", "| Y(x)-S(x) |"};
  const bool csv = style.format == LineFormat::Csv;
  const std::string next =
      csv ? std::string(1, CsvDelimiter(style.separator)) : std::string("\t");
  const std::string end = csv ? "\r\n" : "\n";
  const auto held = [&](std::int64_t row, int col) {
    if (row >= static_cast<std::int64_t>(SerialRows().size()))
      return false;
    if (range.cells.empty())
      return true;
    for (const CellBox &b : range.cells)
      if (row >= b.firstRow && row < b.firstRow + b.rows &&
          col >= b.firstColumn && col < b.firstColumn + b.columns)
        return true;
    return false;
  };
  std::string text;
  const CellBox &box = range.box;
  if (range.header)
    for (int c = 0; c < box.columns; ++c)
      text += (c > 0 ? next : "") + header[box.firstColumn + c];
  if (range.header)
    text += end;
  // The rows past the table's are no data: no line.
  const auto rows = static_cast<std::int64_t>(SerialRows().size());
  for (std::int64_t r = box.firstRow;
       r < std::min(box.firstRow + box.rows, rows); ++r) {
    for (int c = 0; c < box.columns; ++c) {
      const int col = box.firstColumn + c;
      if (c > 0)
        text += next;
      if (!held(r, col))
        continue;
      const TSeriesRow &row = SerialRows()[static_cast<std::size_t>(r)];
      text += style.values == CellValues::FullValues
                  ? FullValueText(row, col, style.separator)
                  : CellText(row, col, style.separator);
    }
    text += end;
  }
  return text;
}

TEST(TableLines, AnyRangeReadsAsItsRowsCellByCell) {
  const auto rows = static_cast<std::int64_t>(SerialRows().size());
  struct Case {
    const char *name;
    TableRange range;
    LineStyle style;
  };
  const Case cases[] = {
      {"the whole table, tab-separated",
       WholeTable(Table()),
       {LineFormat::TabSeparated, CellValues::Texts, ","}},
      {"the whole table, CSV of full values",
       WholeTable(Table()),
       {LineFormat::Csv, CellValues::FullValues, "."}},
      {"three columns across a chunk's end, no header",
       {false, {65530, 4471, 1, 3}, {}},
       {LineFormat::Csv, CellValues::Texts, ","}},
      {"a scattered selection under whole columns' header",
       {true, {0, rows, 0, 4}, {{5, 3, 0, 1}, {190000, 2, 2, 2}}},
       {LineFormat::TabSeparated, CellValues::Texts, ","}},
      {"rows past the table's give no line",
       {true, {rows - 2, 5, 0, 4}, {}},
       {LineFormat::Csv, CellValues::Texts, ","}},
      {"only rows past the table's: the header alone",
       {true, {rows, 10, 0, 4}, {}},
       {LineFormat::TabSeparated, CellValues::Texts, ","}},
      {"a two-byte separator",
       {false, {100, 50, 0, 4}, {}},
       {LineFormat::TabSeparated, CellValues::FullValues, "\xd9\xab"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TableLines lines(Table(), c.range, c.style);
    const std::string expected = Expected(c.range, c.style);
    std::string text;
    lines.Append(0, lines.Count(), text);
    ASSERT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text == expected);
    std::u16string copy;
    lines.Append(0, lines.Count(), copy);
    EXPECT_TRUE(QString::fromStdU16String(copy) ==
                QString::fromStdString(expected));
  }
}

TEST(TableLines, AStaleRowIsNoData) {
  SeriesTable table;
  table.SetStep(kH);
  const RowValues one{0.5f, 0.25f};
  table.Put(0, 0.1f, &one, 1);
  table.Truncate(1);
  table.LeaveRowForNextWalk();
  const TableLines lines(table, WholeTable(table), {});
  EXPECT_EQ(lines.Count(), 1);
  EXPECT_EQ(lines.DataRows(), 0);
  std::string text;
  lines.Append(0, lines.Count(), text);
  EXPECT_EQ(text, "x\tY(x)\tS(x)\t| Y(x)-S(x) |\n");
}

// The batches, joined in the order they are handed over, are the lines;
// and so is the copy's text.
TEST(TableLines, MadeOnEveryCoreTheyComeInOrderWhateverThreadsStart) {
  const TableLines lines(Table(), WholeTable(Table()),
                         {LineFormat::Csv, CellValues::FullValues, ","});
  std::string serial;
  lines.Append(0, lines.Count(), serial);
  struct Case {
    const char *name;
    int threads;
    std::function<bool(std::size_t)> fails; // a part's thread cannot start
  };
  const Case cases[] = {
      {"one thread", 1, nullptr},
      {"a maker and the taker", 2, nullptr},
      {"sixteen threads", 16, nullptr},
      {"no thread starts", 16, [](std::size_t) { return true; }},
      {"every other thread starts", 16,
       [](std::size_t part) { return part % 2 == 0; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<FailingThreadStarts> failing;
    if (c.fails)
      failing.emplace(c.fails);
    std::string joined;
    std::int64_t lastTaken = -1;
    bool inOrder = true;
    EXPECT_TRUE(MakeLines(
        lines, c.threads,
        [&](std::string &batch) {
          joined += batch;
          return true;
        },
        {},
        [&](std::int64_t taken) {
          inOrder = inOrder && taken > lastTaken;
          lastTaken = taken;
        }));
    EXPECT_TRUE(inOrder);
    ASSERT_EQ(joined.size(), serial.size());
    EXPECT_TRUE(joined == serial);
    QString text;
    EXPECT_TRUE(MakeText(lines, c.threads, text));
    EXPECT_TRUE(text == QString::fromStdString(serial));
  }
}

TEST(TableLines, AStopOrAFailureEndsThemWithEveryThreadStopped) {
  const TableLines lines(Table(), WholeTable(Table()), {});
  // A stop asked for while the second batch is taken: no batch after it.
  std::stop_source stop;
  int batches = 0;
  EXPECT_FALSE(MakeLines(
      lines, 8,
      [&](std::string &) {
        if (++batches == 2)
          stop.request_stop();
        return true;
      },
      stop.get_token()));
  EXPECT_EQ(batches, 2);
  // The taker says no.
  batches = 0;
  EXPECT_FALSE(
      MakeLines(lines, 8, [&](std::string &) { return ++batches < 3; }));
  EXPECT_EQ(batches, 3);
  // The taker fails (a file that cannot be written): its error comes out.
  EXPECT_THROW(MakeLines(lines, 8,
                         [](std::string &) -> bool {
                           throw std::runtime_error("disk full");
                         }),
               std::runtime_error);
  // A copy stopped before its end leaves its text untouched.
  QString text = "as it was";
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_FALSE(MakeText(lines, 8, text, stopped.get_token()));
  EXPECT_EQ(text, "as it was");
}

// The file of a walk holds the serial walk's rows whatever workers the
// engine has, none too (the calling thread then walks), also far more rows
// than the engine may have ahead of the file; a walk that ends at an error
// keeps the rows before it and hands the serial walk's error out.
TEST(WalkFile, HoldsTheSerialWalksRowsWhateverTheWorkersUpToItsError) {
  struct Case {
    const char *name;
    WalkRequest walk;
    LineStyle style;
  };
  const Case cases[] = {
      {"300 001 rows of texts as CSV",
       {0.0f, 0.3f, kH, 3, "0,000001"},
       {LineFormat::Csv, CellValues::Texts, ","}},
      {"S overflows part-way, full values",
       {0.0f, 200.0f, 0.01f, 10, "0.01"},
       {LineFormat::TabSeparated, CellValues::FullValues, "."}},
      {"the step stalls after 5001 rows",
       {16772216.0f, 16777300.0f, 1.0f, 0, "1"},
       {LineFormat::TabSeparated, CellValues::Texts, ","}},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = QDir(folder.path()).filePath("walk.txt");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const bool csv = c.style.format == LineFormat::Csv;
    const std::string next =
        csv ? std::string(1, CsvDelimiter(c.style.separator))
            : std::string("\t");
    const std::string end = csv ? "\r\n" : "\n";
    std::string expected =
        "x" + next + "Y(x)" + next + "S(x)" + next + "| Y(x)-S(x) |" + end;
    std::int64_t rows = 0;
    std::string error; // the serial walk's, type and message
    try {
      SeriesWalk serial(c.walk.a, c.walk.b, c.walk.h, c.walk.n,
                        c.style.separator);
      serial.SetTypedStep(c.walk.typedStep);
      for (TSeriesRow row; serial.Next(row); ++rows)
        for (int col = 0; col < 4; ++col)
          expected += (c.style.values == CellValues::FullValues
                           ? FullValueText(row, col, c.style.separator)
                           : CellText(row, col, c.style.separator)) +
                      (col < 3 ? next : end);
    } catch (const std::exception &e) {
      error = std::string(typeid(e).name()) + ": " + e.what();
    }
    for (const int threads : {0, 1, 4}) {
      SCOPED_TRACE(threads);
      const WalkFileOutcome outcome =
          WriteWalkFile(path.toStdString(), c.walk, c.style, threads);
      EXPECT_EQ(outcome.rows, rows);
      std::string got;
      if (outcome.error) {
        try {
          std::rethrow_exception(outcome.error);
        } catch (const std::exception &e) {
          got = std::string(typeid(e).name()) + ": " + e.what();
        }
      }
      EXPECT_EQ(got, error);
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      const QByteArray text = file.readAll();
      ASSERT_EQ(static_cast<std::size_t>(text.size()), expected.size());
      EXPECT_TRUE(text.toStdString() == expected);
    }
  }
}

} // namespace
