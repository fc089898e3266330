#include "parallel/piecejoiner.h"

#include "parallel/foreachrange.h"

#include <algorithm>
#include <atomic>
#include <vector>

bool JoinPieces(std::int64_t count, int threads, const PieceJoin &join,
                std::stop_token stop) {
  const std::int64_t batch = std::max<std::int64_t>(join.batchLines, 1);
  const std::vector<std::int64_t> bounds =
      SplitRange(count, static_cast<int>(std::clamp<std::int64_t>(
                            count / batch, 1, std::max(threads, 1))));
  std::vector<std::u16string> pieces(bounds.size() - 1);
  std::atomic<std::int64_t> made{0};
  std::atomic<bool> stopped{false};
  ForEachRange(bounds, [&](std::size_t p, std::int64_t first,
                           std::int64_t last) {
    // Made apart and moved in: the strings of the vector share cache lines,
    // and every append writes the string's size.
    std::u16string piece;
    piece.reserve(static_cast<std::size_t>(last - first) * join.charsPerLine);
    for (std::int64_t at = first; at < last; at += batch) {
      if (join.made)
        join.made(made.load(std::memory_order_relaxed));
      if (stop.stop_requested()) {
        stopped = true;
        return;
      }
      const std::int64_t end = std::min(at + batch, last);
      join.append(at, end, piece);
      made.fetch_add(end - at, std::memory_order_relaxed);
    }
    pieces[p] = std::move(piece);
  });
  if (stopped)
    return false;

  std::vector<std::size_t> offsets(pieces.size());
  std::size_t size = 0;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    offsets[p] = size;
    size += pieces[p].size();
  }
  char16_t *const target = join.place(size);
  // Each piece goes as soon as it is in place: the text is never held more
  // than twice.
  const auto pieceCount = static_cast<std::int64_t>(pieces.size());
  ForEachRange(pieceCount, static_cast<int>(pieceCount),
               [&](std::size_t p, std::int64_t, std::int64_t) {
                 std::copy(pieces[p].begin(), pieces[p].end(),
                           target + offsets[p]);
                 pieces[p] = std::u16string();
               });
  return true;
}
