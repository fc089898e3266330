#include "ui/forms/paralleltext.h"

#include "parallel/cpus.h"
#include "parallel/foreachrange.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {
// Below this many lines a thread costs more than it saves.
constexpr qsizetype kLinesPerThread = 4096;
} // namespace

QString ParallelText(qsizetype count, qsizetype charsPerLine,
                     const LineAppender &append) {
  const auto threads = static_cast<int>(
      std::clamp<qsizetype>(count / kLinesPerThread, 1, UsableCpus()));
  const std::vector<std::int64_t> bounds = SplitRange(count, threads);
  std::vector<std::u16string> pieces(bounds.size() - 1);
  const auto build = [&](std::size_t p, std::int64_t first, std::int64_t last) {
    // Built apart and moved in: the strings of the vector share cache lines,
    // and every append writes the string's size.
    std::u16string piece;
    piece.reserve(std::size_t((last - first) * charsPerLine));
    append(first, last, piece);
    pieces[p] = std::move(piece);
  };
  ForEachRange(bounds, build);

  std::vector<qsizetype> offsets(pieces.size());
  qsizetype size = 0;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    offsets[p] = size;
    size += qsizetype(pieces[p].size());
  }
  QString text(size, Qt::Uninitialized);
  char16_t *const target = reinterpret_cast<char16_t *>(text.data());
  // Each piece goes as soon as it is in place: the text is never held more
  // than twice.
  const auto place = [&](std::size_t p, std::int64_t, std::int64_t) {
    std::copy(pieces[p].begin(), pieces[p].end(), target + offsets[p]);
    pieces[p] = std::u16string();
  };
  const auto pieceCount = static_cast<std::int64_t>(pieces.size());
  ForEachRange(pieceCount, static_cast<int>(pieceCount), place);
  return text;
}
