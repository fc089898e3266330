#include "table/linebatches.h"

#include "parallel/foreachrange.h"
#include "parallel/piecejoiner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace {
// Lines a thread makes at a time: a millisecond or so of work, a few
// hundred kilobytes of text.
constexpr std::int64_t kBatchLines = 4096;
} // namespace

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
