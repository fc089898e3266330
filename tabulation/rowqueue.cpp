#include "tabulation/rowqueue.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {
constexpr auto kNoLast = std::numeric_limits<std::int64_t>::max();
} // namespace

RowQueue::RowQueue(std::size_t blocks, std::function<void()> onReady)
    : capacity_(std::max<std::size_t>(blocks, 1)),
      blocks_(std::make_unique<Block[]>(capacity_)),
      onReady_(std::move(onReady)) {}

bool RowQueue::CanCut() const {
  return open_ && !cutting_ && !cutEnded_ &&
         static_cast<std::size_t>(cutSeq_ - takenSeq_) < inFlight_;
}

bool RowQueue::Pending() const {
  // Blocks after the one that ended the walk are not wanted.
  const std::int64_t last = lastSeq_.load(std::memory_order_relaxed);
  const std::int64_t wanted =
      last == kNoLast ? cutSeq_ : std::min(cutSeq_, last + 1);
  return open_ && claimSeq_ < wanted;
}

bool RowQueue::DueReady() const {
  return takenSeq_ < cutSeq_ && At(takenSeq_).done;
}

void RowQueue::Open(WalkInputs inputs, std::size_t rowsPerBlock,
                    std::size_t blocksInFlight, std::size_t cutAhead) {
  {
    std::lock_guard lock(mutex_);
    walk_.fetch_add(1, std::memory_order_relaxed);
    lastSeq_.store(kNoLast, std::memory_order_relaxed);
    inputs_ = std::move(inputs);
    rowsPerBlock_ = std::max<std::size_t>(rowsPerBlock, 1);
    inFlight_ = std::clamp<std::size_t>(blocksInFlight, 1, capacity_);
    cutAhead_ = std::clamp<std::size_t>(cutAhead, 1, inFlight_);
    x_ = inputs_.a;
    started_ = false;
    open_ = true;
    cutEnded_ = false;
    wantReady_ = true;
    takenSeq_ = claimSeq_ = cutSeq_ = 0;
    rowsInFlight_ = peakRowsInFlight_ = 0;
    for (std::size_t i = 0; i < capacity_; ++i) {
      Block &b = blocks_[i];
      b.done = b.last = false;
      b.error = nullptr;
      b.cutRows = 0;
    }
  }
  workWaits_.notify_all();
  takeWaits_.notify_all();
}

void RowQueue::Close(bool tell) {
  bool notify = false;
  {
    std::lock_guard lock(mutex_);
    if (!open_)
      return;
    open_ = false;
    walk_.fetch_add(1, std::memory_order_relaxed);
    notify = std::exchange(wantReady_, false) && tell;
  }
  takeWaits_.notify_all();
  if (notify && onReady_)
    onReady_();
}

RowQueue::Taken RowQueue::Take(const Sink &sink, std::size_t maxRows,
                               std::exception_ptr &error) {
  std::unique_lock lock(mutex_);
  if (!open_)
    return Taken::kDropped;
  const std::uint64_t walk = walk_.load(std::memory_order_relaxed);
  const std::int64_t begin = takenSeq_;
  std::int64_t end = begin;
  std::size_t count = 0;
  bool last = false;
  while (!last && end < cutSeq_ && At(end).done &&
         (end == begin || count < maxRows)) {
    count += At(end).rows.size();
    last = At(end).last;
    ++end;
  }
  if (end == begin) {
    wantReady_ = true;
    return Taken::kMore;
  }
  // The blocks in [begin, end) are finished and not touched again before
  // takenSeq_ moves past them, so they are read without the lock.
  lock.unlock();
  for (std::int64_t seq = begin; seq < end; ++seq) {
    const std::vector<TSeriesRow> &rows = At(seq).rows;
    if (!rows.empty())
      sink(rows.data(), rows.size());
  }
  lock.lock();
  if (walk != walk_.load(std::memory_order_relaxed))
    return Taken::kDropped; // closed meanwhile
  for (std::int64_t seq = begin; seq < end; ++seq) {
    Block &b = At(seq);
    rowsInFlight_ -= static_cast<std::int64_t>(std::exchange(b.cutRows, 0));
    b.done = false;
    if (b.last)
      error = std::exchange(b.error, nullptr);
  }
  takenSeq_ = end;
  if (last)
    open_ = false;
  const bool readyNow = !last && DueReady();
  wantReady_ = !last && !readyNow;
  lock.unlock();
  workWaits_.notify_one(); // room to cut another block
  if (readyNow && onReady_)
    onReady_();
  return last ? Taken::kEnded : Taken::kMore;
}

bool RowQueue::WaitFor(std::chrono::nanoseconds timeout) {
  std::unique_lock lock(mutex_);
  return takeWaits_.wait_for(lock, timeout,
                             [this] { return !open_ || DueReady(); });
}

bool RowQueue::DueRow(float &x, std::int64_t &terms) const {
  std::lock_guard lock(mutex_);
  if (!open_ || takenSeq_ >= cutSeq_ || At(takenSeq_).cutRows == 0)
    return false;
  const Block &b = At(takenSeq_);
  x = b.firstX;
  terms = b.terms.load(std::memory_order_relaxed);
  return true;
}

std::int64_t RowQueue::PeakRowsInFlight() const {
  std::lock_guard lock(mutex_);
  return peakRowsInFlight_;
}

std::int64_t RowQueue::RowsInFlightBound() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::int64_t>(inFlight_ * rowsPerBlock_);
}

RowQueue::Task RowQueue::Next(std::stop_token stop, BlockJob &job) {
  std::unique_lock lock(mutex_);
  if (!workWaits_.wait(lock, stop, [this] { return Pending() || CanCut(); }))
    return Task::kStop;
  job.walk = walk_.load(std::memory_order_relaxed);
  job.inputs = inputs_;
  // Cut while too few blocks wait, so that nobody waits for the cutter.
  if (!Pending() ||
      (CanCut() && static_cast<std::size_t>(cutSeq_ - claimSeq_) < cutAhead_)) {
    cutting_ = true;
    job.seq = cutSeq_;
    job.rowsPerBlock = rowsPerBlock_;
    job.x = x_;
    job.started = started_;
    return Task::kCut;
  }
  job.seq = claimSeq_++;
  Block &b = At(job.seq);
  job.firstX = b.firstX;
  job.rowsCut = b.cutRows;
  job.rows.swap(b.rows); // the block's own buffer, back with Finish
  job.error = std::exchange(b.error, nullptr);
  job.last = b.last;
  return Task::kCompute;
}

bool RowQueue::HandOver(BlockJob &job) {
  bool more = false;
  {
    std::lock_guard lock(mutex_);
    cutting_ = false;
    if (job.walk == walk_.load(std::memory_order_relaxed)) {
      x_ = job.x;
      started_ = job.started;
      cutEnded_ = cutEnded_ || job.last;
      Block &b = At(job.seq);
      b.error = std::exchange(job.error, nullptr);
      b.last = job.last;
      b.cutRows = job.rowsCut;
      b.firstX = job.rowsCut > 0 ? job.firstX : 0.0f;
      b.terms.store(0, std::memory_order_relaxed);
      cutSeq_ = job.seq + 1;
      rowsInFlight_ += static_cast<std::int64_t>(b.cutRows);
      peakRowsInFlight_ = std::max(peakRowsInFlight_, rowsInFlight_);
      more =
          CanCut() && static_cast<std::size_t>(cutSeq_ - claimSeq_) < cutAhead_;
      if (more) {
        cutting_ = true;
        job.seq = cutSeq_;
      }
    }
  }
  workWaits_.notify_one(); // the block just cut, or the right to cut
  return more;
}

bool RowQueue::Dropped(const BlockJob &job) const {
  return job.walk != walk_.load(std::memory_order_relaxed) ||
         job.seq > lastSeq_.load(std::memory_order_relaxed);
}

void RowQueue::ReportTerms(const BlockJob &job, std::int64_t terms) {
  if (!Dropped(job))
    At(job.seq).terms.store(terms, std::memory_order_relaxed);
}

void RowQueue::Finish(BlockJob &job) {
  bool due = false, notify = false;
  {
    std::lock_guard lock(mutex_);
    if (Dropped(job))
      return;
    Block &b = At(job.seq);
    b.rows.swap(job.rows);
    b.error = std::exchange(job.error, nullptr);
    b.last = job.last;
    b.done = true;
    if (job.last) {
      // An error cuts the walk short: no block after this one is wanted.
      cutEnded_ = true;
      lastSeq_.store(
          std::min(lastSeq_.load(std::memory_order_relaxed), job.seq),
          std::memory_order_relaxed);
    }
    due = job.seq == takenSeq_;
    notify = due && std::exchange(wantReady_, false);
  }
  if (due)
    takeWaits_.notify_all();
  if (notify && onReady_)
    onReady_();
}
