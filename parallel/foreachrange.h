#pragma once

// The one way this program runs a loop on several cores: a range of indices
// is cut into contiguous parts, each part runs on a thread of its own, and
// the call returns once every part has ended.
//
// - part(p, begin, end) is called once for each part p, for the indices
//   [begin, end), from several threads at once; parts never overlap. A lone
//   part runs on the calling thread: a thread would only add its start.
// - A part whose thread cannot start (the system has no thread to give, the
//   thread's constructor throws std::system_error) runs on the calling
//   thread once the other parts' threads have started: a missing thread
//   costs time, never the result.
// - Whatever a part throws is caught, and the other parts run on to their
//   end (a part that should stop early watches a flag of its own). Once all
//   have ended, the error of the first failing part in part order is thrown
//   again. Memory running out while threads start (std::bad_alloc) is thrown
//   once the parts already started have ended.
//
// Threads are started by every call: for work that outweighs starting one,
// not for inner loops. Their stacks are small (kPartStackBytes): a part
// keeps its bulk on the heap. The one fan-out that does not go through here is
// the engine's long-lived pool; tabulation/walkengine.h says why.
//
//   const std::vector<std::int64_t> bounds = SplitRange(count, UsableCpus());
//   std::vector<Piece> pieces(bounds.size() - 1);
//   ForEachRange(bounds, [&](std::size_t p, std::int64_t b, std::int64_t e) {
//     pieces[p] = Make(b, e);
//   });

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// The stack of each part's thread (parallel/sizedthread.h): a part of a
// copy's text, of the plot's thinning or of its rows for another n touched
// 12 KB at most in bench/headroom_bench.
inline constexpr std::size_t kPartStackBytes = std::size_t{256} << 10;

using RangePart =
    std::function<void(std::size_t part, std::int64_t begin, std::int64_t end)>;

// The bounds of [0, count) cut into min(parts, count) parts whose sizes
// differ by one at most: part p is [bounds[p], bounds[p + 1]). Just {0} when
// count <= 0; parts < 1 counts as 1.
std::vector<std::int64_t> SplitRange(std::int64_t count, int parts);

// Runs the parts of SplitRange(count, parts).
void ForEachRange(std::int64_t count, int parts, const RangePart &part);

// Runs the parts [bounds[p], bounds[p + 1]) of bounds that never decrease,
// for a caller that cuts where its data allows; an empty part is called too.
void ForEachRange(std::span<const std::int64_t> bounds, const RangePart &part);

// For tests: while one lives, the thread of every part p for which fails(p)
// is true cannot start, as when the system has no thread to give, in the
// calls of ForEachRange begun meanwhile; they must end before it goes. One
// at a time.
class FailingThreadStarts {
public:
  explicit FailingThreadStarts(std::function<bool(std::size_t part)> fails);
  ~FailingThreadStarts();
  FailingThreadStarts(const FailingThreadStarts &) = delete;
  FailingThreadStarts &operator=(const FailingThreadStarts &) = delete;

private:
  const std::function<bool(std::size_t part)> fails_;
};
