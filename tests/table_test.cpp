// The table's rows as the window keeps them, under a comma locale: whatever
// a click leaves in the table (a whole walk, a walk cut short by an error or
// by the memory budget) reads back bit for bit as the serial walk's rows, in
// its numbers, its copied texts and its plot.

#include "table/rowstore.h"
#include "tabulation/rowtexts.h"
#include "tabulation/series.h"
#include "tabulation/texts.h"
#include "tests/rowbits.h"
#include "tests/support/dialogwatch.h"
#include "tests/support/guimain.h"
#include "tests/support/walkwait.h"
#include "ui/Unit1.h"
#include "ui/forms/memorybudget.h"
#include "ui/plot/decimation.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

const char *const kSuiteLocale = "ru_RU.UTF-8";

namespace {

// The fields of a walk, as typed.
struct Fields {
  const char *a, *b, *h, *n;
};

// The serial walk over the fields as the window reads them, to its end or to
// the error that ends it.
std::vector<TSeriesRow> SerialRows(const Fields &f) {
  const auto single = [](const char *text) {
    return RoundToSingle(StrToFloat(text, ","), ",");
  };
  SeriesWalk walk(single(f.a), single(f.b), single(f.h), StrToInt(f.n));
  std::vector<TSeriesRow> rows;
  TSeriesRow row{};
  try {
    while (walk.Next(row))
      rows.push_back(row);
  } catch (const std::exception &) {
  }
  return rows;
}

// The index of the first row of the table that differs from `rows`, or -1.
int FirstDifference(const SeriesTable &table,
                    const std::vector<TSeriesRow> &rows) {
  for (int i = 0; i < table.Size(); ++i)
    if (!SameBits(table.Row(i), rows[static_cast<std::size_t>(i)]))
      return i;
  return -1;
}

// What Ctrl+A and a copy give for `rows`: the header line, then a line of
// texts per row.
QString CopyOf(const std::vector<TSeriesRow> &rows, int count) {
  QString text = "x\tY(x)\tS(x)\t| Y(x)-S(x) |\n";
  for (int i = 0; i < count; ++i) {
    const auto cells = CellTexts(rows[static_cast<std::size_t>(i)], ",");
    for (std::size_t c = 0; c < cells.size(); ++c)
      text += QString::fromStdString(cells[c]) +
              (c + 1 < cells.size() ? "\t" : "\n");
  }
  return text;
}

class Table : public ::testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm1>();
    form->show();
  }
  void TearDown() override { SetMemoryRoomSource(nullptr); }

  // A click with the fields, to the walk's end; the message boxes it opened.
  std::vector<SeenBox> Click(const Fields &f) {
    form->Edit3->setText(f.a);
    form->Edit1->setText(f.b);
    form->Edit2->setText(f.h);
    form->Edit4->setText(f.n);
    return watch.Expecting([&] {
      form->Button1->click();
      WaitForWalk(*form);
    });
  }

  // The table against the serial walk's first `count` rows: every row's
  // bits, the copy of the whole table, and the plot's thinning.
  void ExpectSerialRows(const std::vector<TSeriesRow> &rows, int count) {
    const SeriesTable &table = form->Table();
    ASSERT_EQ(table.Size(), count);
    ASSERT_EQ(form->StringGrid1->RowCount(), count + 1);
    EXPECT_EQ(FirstDifference(table, rows), -1);

    QTest::keyClick(form->StringGrid1, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(CopyWithKeys(*form) == CopyOf(rows, count));
    form->StringGrid1->clearSelection();

    const auto fromTable = ThinRows(
        count, [&](std::int64_t i) { return table.Row(static_cast<int>(i)); },
        640);
    const auto fromWalk = ThinRows(
        count,
        [&](std::int64_t i) { return rows[static_cast<std::size_t>(i)]; }, 640);
    EXPECT_EQ(fromTable.y, fromWalk.y);
    EXPECT_EQ(fromTable.s, fromWalk.s);
    EXPECT_EQ(fromTable.diff, fromWalk.diff);
    EXPECT_EQ(fromTable.zeroDiffX, fromWalk.zeroDiffX);
  }

  DialogWatch watch;
  std::unique_ptr<TForm1> form;
};

TEST_F(Table, EveryWalkReadsBackAsTheSerialWalk) {
  struct Case {
    const char *name;
    Fields fields;
    const char *message; // how the walk's message box starts; none: nullptr
  };
  const Case cases[] = {
      {"the default ten rows", {"0,1", "1,0", "0,1", "10"}, nullptr},
      {"a row below b + h but above b", {"0,1", "1,05", "0,1", "10"}, nullptr},
      {"x through zero over several chunks",
       {"-0,1", "0,1", "0,0000015", "3"},
       nullptr},
      {"200 001 rows, the last of a chunk's checkpoints",
       {"0", "0,2", "0,000001", "1"},
       nullptr},
      {"x stops growing after a few rows",
       {"16777212", "16777300", "1", "0"},
       "x перестаёт расти"},
      {"S leaves the single range after 250 rows",
       {"1e18", "1e20", "1e17", "1"},
       "Переполнение"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TSeriesRow> rows = SerialRows(c.fields);
    ASSERT_GT(rows.size(), 1u);
    const auto boxes = Click(c.fields);
    if (c.message == nullptr) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_TRUE(boxes[0].text.contains(c.message))
          << boxes[0].text.toStdString();
    }
    ExpectSerialRows(rows, static_cast<int>(rows.size()));
  }
}

// A memory that holds the window's headroom and two and a half chunks of
// the table's rows: what the table holds is gone from it.
// A room with space for two and a half chunks of rows beside what the
// window keeps, less the chunks mapped for `rowsHeld` rows.
std::int64_t RoomForTwoChunks(int rowsHeld) {
  constexpr int rows = RowStore::kChunkRows;
  constexpr std::int64_t chunk = rows * 8 + rows / RowStore::kRowsPerX * 4;
  const std::int64_t held = (rowsHeld + rows - 1) / rows * chunk;
  return WindowHeadroom() + kLateActionBytes + chunk * 5 / 2 - held;
}

const SeriesTable *budgeted = nullptr;
std::int64_t SmallRoom() { return RoomForTwoChunks(budgeted->Room()); }

TEST_F(Table, WalkStoppedByTheBudgetKeepsTheSerialWalksFirstRows) {
  const Fields million{"0", "1", "0,000001", "10"};
  const std::vector<TSeriesRow> rows = SerialRows(million);
  budgeted = &form->Table();
  SetMemoryRoomSource(SmallRoom);
  const auto boxes = Click(million);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith("Недостаточно памяти"))
      << boxes[0].text.toStdString();
  const int kept = form->Table().Size();
  EXPECT_TRUE(boxes[0].text.endsWith(QString(": %1.").arg(kept)))
      << boxes[0].text.toStdString();
  // Two chunks held, the third refused.
  EXPECT_GT(kept, 100000);
  EXPECT_LE(kept, 2 * RowStore::kChunkRows);
  SetMemoryRoomSource(nullptr);
  ExpectSerialRows(rows, kept);
}

// The store alone: the budget refuses a chunk in the middle of a Put.
TEST(RowStore, PutThatFindsNoRoomLeavesTheRowsAsTheyWere) {
  const std::vector<TSeriesRow> rows =
      SerialRows({"0", "0,2", "0,000001", "1"});
  RowStore store(SpareForRows);
  store.SetStep(RoundToSingle(StrToFloat("0,000001", ","), ","));
  // Room for two chunks.
  static const RowStore *held = nullptr;
  held = &store;
  SetMemoryRoomSource([] { return RoomForTwoChunks(held->Capacity()); });
  store.Put(0, rows.data(), 70000);
  EXPECT_THROW(store.Put(60000, rows.data() + 60000, 80000), std::bad_alloc);
  SetMemoryRoomSource(nullptr);
  ASSERT_EQ(store.Size(), 70000);
  for (int i = 0; i < store.Size(); ++i)
    ASSERT_TRUE(SameBits(store.At(i), rows[static_cast<std::size_t>(i)])) << i;

  // Cut within a chunk and grown again: the rows past the cut are new.
  store.Truncate(65537);
  EXPECT_EQ(store.Size(), 65537);
  store.Put(65537, rows.data() + 65537, 100000);
  ASSERT_EQ(store.Size(), 165537);
  for (int i = 0; i < store.Size(); ++i)
    ASSERT_TRUE(SameBits(store.At(i), rows[static_cast<std::size_t>(i)])) << i;
}

} // namespace
