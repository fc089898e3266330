/*
 * Turns a grid's selection into lines of cells. The constructor settles once which grid rows the
 * lines stand for, and the readers then go from line number to grid row through RowOf(). Visit()
 * and AppendLines() blank the cells that Selected() refuses. Text() first estimates the size from
 * sampled lines, then has AppendLines() fill separate pieces that are joined into one string.
 */
#include "ui/forms/gridcopy.h"

#include "parallel/cpus.h"
#include "parallel/piecejoiner.h"
#include "ui/forms/gridcells.h"
#include "ui/forms/griderrors.h"
#include "ui/forms/gridselection.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace {
// Lines measured to foresee a text's size.
constexpr int kSampledLines = 32;
} // namespace

GridCopy::GridCopy(const GridCells &cells, const GridSelection &selection,
                   bool orWholeTable)
    : cells_(cells), selection_(selection) {
  if (selection.IsEmpty()) {
    if (!orWholeTable)
      return;
    box_ = QRect(0, 0, cells.Columns(), cells.Rows());
  } else {
    box_ = selection.Box();
    // A lone rectangle equals its bounding box, so Selected() need not search the list for each
    // cell.
    all_ = selection.Rects().size() == 1;
  }
  firstRow_ = box_.top();
  // Whole columns take the header line along.
  if (firstRow_ == 1 && box_.bottom() == cells.Rows() - 1)
    firstRow_ = 0;
  lines_ = box_.bottom() - firstRow_ + 1;
  if (const int stale = cells.StaleRows(); stale > 0) {
    const int firstData = std::max(firstRow_, 1);
    const int skip =
        std::max(0, std::min(stale, box_.bottom()) - firstData + 1);
    lines_ -= skip;
    if (firstRow_ == 0)
      skipped_ = skip;
    else
      firstRow_ += skip;
  }
}

// Row 0 passes without a search because the constructor may add the header line above rectangles
// that begin at row 1.
bool GridCopy::Selected(int col, int row) const {
  return all_ || row == 0 || selection_.Contains(col, row);
}

bool GridCopy::Visit(
    const std::function<bool(const QStringList &cells)> &line) const {
  QStringList texts;
  std::u16string text;
  for (qsizetype i = 0; i < lines_; ++i) {
    const int row = RowOf(i);
    texts.clear();
    for (int col = box_.left(); col <= box_.right(); ++col) {
      if (!Selected(col, row)) {
        texts.append(QString());
        continue;
      }
      text.clear();
      cells_.AppendText(col, row, text);
      texts.append(QString::fromUtf16(text.data(), qsizetype(text.size())));
    }
    if (!line(texts))
      return false;
  }
  return true;
}

GridCopyRange GridCopy::Range() const {
  GridCopyRange range;
  if (lines_ == 0)
    return range;
  range.header = firstRow_ == 0;
  range.firstRow = RowOf(range.header ? 1 : 0);
  range.rows = int(lines_) - (range.header ? 1 : 0);
  range.firstColumn = box_.left();
  range.columns = box_.width();
  if (!all_)
    range.cells = selection_.Rects();
  return range;
}

void GridCopy::AppendLines(qsizetype first, qsizetype last,
                           std::u16string &out) const {
  for (qsizetype i = first; i < last; ++i) {
    const int row = RowOf(i);
    for (int col = box_.left(); col <= box_.right(); ++col) {
      if (col > box_.left())
        out += u'\t';
      if (Selected(col, row))
        cells_.AppendText(col, row, out);
    }
    out += u'\n';
  }
}

qsizetype GridCopy::LongestSampledLine() const {
  qsizetype longest = 0;
  std::u16string line;
  for (int k = 0; k < kSampledLines; ++k) {
    const qsizetype i = (lines_ - 1) * k / (kSampledLines - 1);
    line.clear();
    AppendLines(i, i + 1, line);
    longest = std::max(longest, qsizetype(line.size()));
  }
  return longest;
}

QString GridCopy::Text(qint64 memoryLimit) const {
  if (lines_ == 0)
    return {};
  try {
    // The pieces and the joined text, two bytes a character each.
    const qsizetype perLine = LongestSampledLine();
    if (JoinedTextBytes(lines_, perLine) > double(memoryLimit))
      throw ESelectionTooLarge();
    QString text;
    JoinPieces(
        lines_, UsableCpus(),
        {[this](std::int64_t first, std::int64_t last, std::u16string &piece) {
           AppendLines(first, last, piece);
         },
         [&text](std::size_t size) {
           text = QString(static_cast<qsizetype>(size), Qt::Uninitialized);
           return reinterpret_cast<char16_t *>(text.data());
         },
         {},
         static_cast<std::size_t>(perLine)});
    return text;
  } catch (const std::bad_alloc &) {
    // The estimate rests on samples, so running out of memory is still possible and is reported as
    // the same error.
    throw ESelectionTooLarge();
  }
}

qint64 GridCopy::DefaultMemoryLimit() {
  double memory =
      double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGESIZE));
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    memory = std::min(memory, double(limit.rlim_cur));
  return qint64(memory / 4);
}
