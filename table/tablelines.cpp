#include "table/tablelines.h"

#include "parallel/foreachrange.h"
#include "parallel/piecejoiner.h"
#include "table/seriestable.h"
#include "table/tabletexts.h"
#include "tabulation/rowtexts.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <type_traits>
#include <utility>

namespace {

// Lines a thread makes at a time: a millisecond or so of work, a few
// hundred kilobytes of text.
constexpr std::int64_t kBatchLines = 4096;
// Lines measured to foresee what a text takes.
constexpr int kSampledLines = 32;

void Put(std::string &out, std::string_view text) { out += text; }

// UTF-8 into UTF-16: our texts are ASCII but for the decimal separator,
// which may be any character.
void PutDecoded(std::u16string &out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    char32_t c = byte;
    std::size_t length = 1;
    if (byte >= 0xf0) {
      c = byte & 0x07;
      length = 4;
    } else if (byte >= 0xe0) {
      c = byte & 0x0f;
      length = 3;
    } else if (byte >= 0xc0) {
      c = byte & 0x1f;
      length = 2;
    }
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
    i += length;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xd800 + (c >> 10));
      out += static_cast<char16_t>(0xdc00 + (c & 0x3ff));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
}

void Put(std::u16string &out, std::string_view text) {
  // An ASCII byte is one UTF-16 unit, written in place.
  const std::size_t at = out.size();
  out.resize(at + text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      out.resize(at + i);
      PutDecoded(out, text.substr(i));
      return;
    }
    out[at + i] = byte;
  }
}

void Put(std::string &out, char c) { out += c; }
void Put(std::u16string &out, char c) { out += static_cast<char16_t>(c); }

bool NeedsQuotes(std::string_view text, char delimiter) {
  return text.find_first_of(std::string{delimiter, '"', '\r', '\n'}) !=
         std::string_view::npos;
}

} // namespace

char CsvDelimiter(std::string_view decimalSeparator) {
  return decimalSeparator == "," ? ';' : ',';
}

LineWriter::LineWriter(LineStyle style, int firstColumn, int columns)
    : style_(std::move(style)), first_(firstColumn), columns_(columns),
      delimiter_(CsvDelimiter(style_.separator)),
      // A cell's text is digits, signs, 'e' or 'E' and the separator: only
      // the separator can hold what CSV quotes.
      quoteCells_(style_.format == LineFormat::Csv &&
                  NeedsQuotes(style_.separator, delimiter_)) {}

template <class Text>
void LineWriter::Field(std::string_view text, Text &out) const {
  if (style_.format != LineFormat::Csv || !NeedsQuotes(text, delimiter_)) {
    Put(out, text);
    return;
  }
  Put(out, '"');
  for (const char c : text) {
    if (c == '"')
      Put(out, '"');
    Put(out, c);
  }
  Put(out, '"');
}

template <class Text> void LineWriter::Next(Text &out) const {
  Put(out, style_.format == LineFormat::Csv ? delimiter_ : '\t');
}

template <class Text> void LineWriter::End(Text &out) const {
  if (style_.format == LineFormat::Csv)
    Put(out, '\r');
  Put(out, '\n');
}

template <class Text> void LineWriter::Header(Text &out) const {
  for (int c = 0; c < columns_; ++c) {
    if (c > 0)
      Next(out);
    Field(tabletext::kHeader[first_ + c], out);
  }
  End(out);
}

template <class Text>
void LineWriter::Row(const TSeriesRow &row, unsigned cells, Text &out) const {
  const bool full = style_.values == CellValues::FullValues;
  for (int c = 0; c < columns_; ++c) {
    if (c > 0)
      Next(out);
    if ((cells >> c & 1u) == 0)
      continue;
    const int column = first_ + c;
    if constexpr (std::is_same_v<Text, std::string>) {
      if (!quoteCells_) { // straight into the line
        if (full)
          AppendFullValueText(row, column, style_.separator, out);
        else
          AppendCellText(row, column, style_.separator, out);
        continue;
      }
    }
    const std::string text = full ? FullValueText(row, column, style_.separator)
                                  : CellText(row, column, style_.separator);
    if (quoteCells_)
      Field(text, out);
    else
      Put(out, text);
  }
  End(out);
}

template <class Text>
void LineWriter::Rows(const float *x, const RowValues *rows, std::size_t count,
                      Text &out) const {
  for (std::size_t i = 0; i < count; ++i)
    Row(RowOf(x[i], rows[i]), kAllCells, out);
}

template void LineWriter::Header(std::string &) const;
template void LineWriter::Header(std::u16string &) const;
template void LineWriter::Row(const TSeriesRow &, unsigned,
                              std::string &) const;
template void LineWriter::Row(const TSeriesRow &, unsigned,
                              std::u16string &) const;
template void LineWriter::Rows(const float *, const RowValues *, std::size_t,
                               std::string &) const;

TableRange WholeTable(const SeriesTable &table) {
  return {true, {0, table.WalkRows(), 0, 4}, {}};
}

TableLines::TableLines(const SeriesTable &table, TableRange range,
                       LineStyle style)
    : table_(table), range_(std::move(range)),
      writer_(std::move(style), range_.box.firstColumn, range_.box.columns),
      walkRows_(table.WalkRows()),
      count_((range_.header ? 1 : 0) + DataRows()) {}

std::int64_t TableLines::DataRows() const {
  const std::int64_t first = std::min(range_.box.firstRow, walkRows_);
  const std::int64_t last =
      std::min(range_.box.firstRow + range_.box.rows, walkRows_);
  return std::max<std::int64_t>(0, last - first);
}

// The columns of the range a row's line fills: all of them but where a
// scattered selection leaves some out, none for a row the table does not
// hold.
unsigned TableLines::CellsOf(std::int64_t row) const {
  if (row >= walkRows_)
    return 0;
  if (range_.cells.empty())
    return LineWriter::kAllCells;
  unsigned cells = 0;
  for (const CellBox &box : range_.cells)
    if (row >= box.firstRow && row < box.firstRow + box.rows)
      for (int c = 0; c < box.columns; ++c) {
        const int at = box.firstColumn + c - range_.box.firstColumn;
        if (at >= 0 && at < range_.box.columns)
          cells |= 1u << at;
      }
  return cells;
}

template <class Text>
void TableLines::AppendLines(std::int64_t first, std::int64_t last,
                             Text &out) const {
  const std::int64_t headerLines = range_.header ? 1 : 0;
  for (std::int64_t line = first; line < last; ++line) {
    if (line < headerLines) {
      writer_.Header(out);
      continue;
    }
    const std::int64_t row = range_.box.firstRow + line - headerLines;
    const unsigned cells = CellsOf(row);
    writer_.Row(cells != 0 ? table_.WalkRow(static_cast<int>(row))
                           : TSeriesRow{},
                cells, out);
  }
}

void TableLines::Append(std::int64_t first, std::int64_t last,
                        std::string &out) const {
  AppendLines(first, last, out);
}

void TableLines::Append(std::int64_t first, std::int64_t last,
                        std::u16string &out) const {
  AppendLines(first, last, out);
}

std::int64_t TableLines::LongestSampledLine() const {
  std::int64_t longest = 0;
  std::u16string line;
  for (int k = 0; k < kSampledLines && count_ > 0; ++k) {
    const std::int64_t i = (count_ - 1) * k / (kSampledLines - 1);
    line.clear();
    Append(i, i + 1, line);
    longest = std::max(longest, static_cast<std::int64_t>(line.size()));
  }
  return longest;
}

namespace {

// The batches of one MakeLines: made by any thread in the order claimed,
// taken by one in the order of the lines.
template <class Text> class Batches {
public:
  Batches(const TableLines &lines, int makers)
      : lines_(lines), count_((lines.Count() + kBatchLines - 1) / kBatchLines),
        ahead_(2 * std::max(makers, 1)),
        // A batch's text in one piece, with some to spare: a string that
        // grew would copy itself over and over.
        reserve_(static_cast<std::size_t>(
            kBatchLines * (lines.LongestSampledLine() * 5 / 4 + 8))),
        slots_(static_cast<std::size_t>(ahead_)),
        ready_(static_cast<std::size_t>(ahead_), false) {}

  std::int64_t Count() const { return count_; }

  // A maker: claims and makes batches until there are none, or the lines
  // are no longer wanted.
  void Make() {
    try {
      for (std::int64_t batch; Claim(batch, true);)
        Made(batch, MakeBatch(batch));
    } catch (...) {
      Over();
      throw;
    }
  }

  // The taker: each batch in turn, made here when no maker has claimed it
  // (so that the lines come even when no other thread could start).
  bool Take(const std::function<bool(Text &)> &take, std::stop_token stop,
            const LinesTaken &taken) {
    try {
      for (std::int64_t next = 0; next < count_; ++next) {
        if (stop.stop_requested()) {
          Over();
          return false;
        }
        Text text;
        if (!Wait(next, text))
          return false;
        if (taken)
          taken(std::min(next * kBatchLines, lines_.Count()));
        if (!take(text)) {
          Over();
          return false;
        }
        GiveBack(std::move(text));
      }
    } catch (...) {
      Over();
      throw;
    }
    return true;
  }

private:
  Text MakeBatch(std::int64_t batch) {
    const std::int64_t first = batch * kBatchLines;
    const std::int64_t last = std::min(first + kBatchLines, lines_.Count());
    Text text = Spare();
    text.reserve(reserve_);
    lines_.Append(first, last, text);
    return text;
  }

  // Batches' texts go round: a fresh one for each batch would be memory
  // mapped and its pages faulted in anew, the threads waiting on each
  // other's faults.
  Text Spare() {
    const std::lock_guard lock(mutex_);
    if (spare_.empty())
      return {};
    Text text = std::move(spare_.back());
    spare_.pop_back();
    return text;
  }
  void GiveBack(Text text) {
    if (text.capacity() == 0)
      return; // taken away whole
    text.clear();
    const std::lock_guard lock(mutex_);
    spare_.push_back(std::move(text));
  }

  // The next batch to make, once it is near enough the one taken next;
  // false when none is left to make (a maker stops), or with `wait` false
  // when the next is not `due`.
  bool Claim(std::int64_t &batch, bool wait, std::int64_t due = -1) {
    std::unique_lock lock(mutex_);
    if (wait)
      space_.wait(lock, [&] { return over_ || next_ < taken_ + ahead_; });
    if (over_ || next_ >= count_ || (!wait && next_ != due))
      return false;
    batch = next_++;
    return true;
  }

  void Made(std::int64_t batch, Text text) {
    {
      const std::lock_guard lock(mutex_);
      const auto slot = static_cast<std::size_t>(batch % ahead_);
      slots_[slot] = std::move(text);
      ready_[slot] = true;
    }
    made_.notify_all();
  }

  // Batch `next` into `text` once it is made, by a maker or here; false
  // when the lines are no longer wanted.
  bool Wait(std::int64_t next, Text &text) {
    if (std::int64_t batch; Claim(batch, false, next))
      Made(batch, MakeBatch(batch));
    std::unique_lock lock(mutex_);
    const auto slot = static_cast<std::size_t>(next % ahead_);
    made_.wait(lock, [&] { return over_ || ready_[slot]; });
    if (over_)
      return false;
    text = std::move(slots_[slot]);
    ready_[slot] = false;
    taken_ = next + 1;
    lock.unlock();
    space_.notify_one(); // one more batch may be claimed
    return true;
  }

  void Over() {
    {
      const std::lock_guard lock(mutex_);
      over_ = true;
    }
    made_.notify_all();
    space_.notify_all();
  }

  const TableLines &lines_;
  const std::int64_t count_, ahead_;
  const std::size_t reserve_;
  std::mutex mutex_;
  std::condition_variable made_, space_;
  std::vector<Text> slots_; // batch b in slot b % ahead_
  std::vector<bool> ready_;
  std::vector<Text> spare_; // texts taken and emptied, for the next batches
  std::int64_t next_ = 0;   // the next batch to claim
  std::int64_t taken_ = 0;  // the batches taken
  bool over_ = false;       // stopped, refused or failed: no more batches
};

template <class Text>
bool MakeInOrder(const TableLines &lines, int threads,
                 const std::function<bool(Text &)> &take, std::stop_token stop,
                 const LinesTaken &taken) {
  const int makers = std::max(threads, 1) - 1;
  Batches<Text> batches(lines, makers);
  if (makers == 0 || batches.Count() <= 1)
    return batches.Take(take, stop, taken);
  bool complete = false;
  // Part 0 takes the batches, the others make them.
  ForEachRange(makers + 1, makers + 1,
               [&](std::size_t part, std::int64_t, std::int64_t) {
                 if (part == 0)
                   complete = batches.Take(take, stop, taken);
                 else
                   batches.Make();
               });
  return complete;
}

} // namespace

bool MakeLines(const TableLines &lines, int threads,
               const std::function<bool(std::string &batch)> &take,
               std::stop_token stop, const LinesTaken &taken) {
  return MakeInOrder(lines, threads, take, stop, taken);
}

bool MakeLines(const TableLines &lines, int threads,
               const std::function<bool(std::u16string &batch)> &take,
               std::stop_token stop, const LinesTaken &taken) {
  return MakeInOrder(lines, threads, take, stop, taken);
}

bool MakeText(const TableLines &lines, int threads, QString &out,
              std::stop_token stop, const LinesTaken &taken) {
  // The whole text is held anyway: each thread makes a piece of its own in
  // one go.
  QString text;
  const PieceJoin join{
      [&lines](std::int64_t first, std::int64_t last, std::u16string &piece) {
        lines.Append(first, last, piece);
      },
      [&text](std::size_t size) {
        text = QString(static_cast<qsizetype>(size), Qt::Uninitialized);
        return reinterpret_cast<char16_t *>(text.data());
      },
      taken, static_cast<std::size_t>(lines.LongestSampledLine()) + 2,
      kBatchLines};
  if (!JoinPieces(lines.Count(), threads, join, stop))
    return false;
  out = std::move(text);
  return true;
}
