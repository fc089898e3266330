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

bool RowQueue::DueReady() const {
  return takenSeq_ < cutSeq_ && At(takenSeq_).done;
}

void RowQueue::Open(WalkInputs inputs, std::size_t rowsPerBlock,
                    std::size_t blocksInFlight) {
  {
    std::lock_guard lock(mutex_);
    walk_.fetch_add(1, std::memory_order_relaxed);
    lastSeq_.store(kNoLast, std::memory_order_relaxed);
    inputs_ = std::move(inputs);
    rowsPerBlock_ = std::max<std::size_t>(rowsPerBlock, 1);
    inFlight_ = std::clamp<std::size_t>(blocksInFlight, 1, capacity_);
    x_ = inputs_.a;
    started_ = false;
    open_ = true;
    cutEnded_ = false;
    wantReady_ = true;
    cutSeq_ = takenSeq_ = 0;
    rowsInFlight_ = peakRowsInFlight_ = 0;
    for (std::size_t i = 0; i < capacity_; ++i) {
      Block &b = blocks_[i];
      b.done = b.last = false;
      b.error = nullptr;
      b.cutRows = 0;
    }
  }
  cutWaits_.notify_all();
  takeWaits_.notify_all();
}

void RowQueue::Close() {
  bool notify = false;
  {
    std::lock_guard lock(mutex_);
    if (!open_)
      return;
    open_ = false;
    walk_.fetch_add(1, std::memory_order_relaxed);
    notify = std::exchange(wantReady_, false);
  }
  takeWaits_.notify_all();
  if (notify && onReady_)
    onReady_();
}

RowQueue::Taken RowQueue::Take(std::vector<TSeriesRow> &out,
                               std::exception_ptr &error) {
  std::unique_lock lock(mutex_);
  if (!open_)
    return Taken::kDropped;
  const std::uint64_t walk = walk_.load(std::memory_order_relaxed);
  const std::int64_t begin = takenSeq_;
  std::int64_t end = begin;
  std::size_t count = 0;
  bool last = false;
  while (!last && end < cutSeq_ && At(end).done) {
    count += At(end).rows.size();
    last = At(end).last;
    ++end;
  }
  if (end == begin) {
    wantReady_ = true;
    return Taken::kMore;
  }
  // The blocks in [begin, end) are finished and not cut again before
  // takenSeq_ moves past them, so they are copied without the lock.
  lock.unlock();
  out.reserve(out.size() + count);
  for (std::int64_t seq = begin; seq < end; ++seq) {
    const std::vector<TSeriesRow> &rows = At(seq).rows;
    out.insert(out.end(), rows.begin(), rows.end());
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
  cutWaits_.notify_one(); // room for another block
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

bool RowQueue::BeginCut(std::stop_token stop, BlockJob &job) {
  std::unique_lock lock(mutex_);
  if (!cutWaits_.wait(lock, stop, [this] { return CanCut(); }))
    return false;
  cutting_ = true;
  job.walk = walk_.load(std::memory_order_relaxed);
  job.seq = cutSeq_++;
  job.inputs = inputs_;
  job.rowsPerBlock = rowsPerBlock_;
  job.x = x_;
  job.started = started_;
  return true;
}

void RowQueue::EndCut(const BlockJob &job) {
  {
    std::lock_guard lock(mutex_);
    cutting_ = false;
    if (job.walk == walk_.load(std::memory_order_relaxed)) {
      x_ = job.x;
      started_ = job.started;
      cutEnded_ = cutEnded_ || job.last;
      Block &b = At(job.seq);
      b.cutRows = job.rows.size();
      b.firstX = job.rows.empty() ? 0.0f : job.rows.front().x;
      b.terms.store(0, std::memory_order_relaxed);
      rowsInFlight_ += static_cast<std::int64_t>(b.cutRows);
      peakRowsInFlight_ = std::max(peakRowsInFlight_, rowsInFlight_);
    }
  }
  cutWaits_.notify_one(); // the next cutter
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
  job.rows.clear();
  if (due)
    takeWaits_.notify_all();
  if (notify && onReady_)
    onReady_();
}
