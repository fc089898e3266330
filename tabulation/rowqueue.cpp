#include "tabulation/rowqueue.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {
constexpr auto kNoLast = std::numeric_limits<std::int64_t>::max();
constexpr auto kNever = std::chrono::nanoseconds::max();
// A block is late once computed for this many times the walk's average.
constexpr int kLateFactor = 4;
} // namespace

RowQueue::RowQueue(std::size_t blocks, std::function<void()> onReady)
    : capacity_(std::max<std::size_t>(blocks, 1)),
      blocks_(std::make_unique<Block[]>(capacity_)),
      onReady_(std::move(onReady)) {}

bool RowQueue::CanCut() const {
  return open_ && !cutting_ && !cutEnded_ && !roomStall_ &&
         static_cast<std::size_t>(cutSeq_ - takenSeq_) < inFlight_;
}

// The rows the next cut may take: none when the room is full, and then the
// cut only looks whether a row is due.
std::size_t RowQueue::CutLimit() const {
  return static_cast<std::size_t>(std::clamp<std::int64_t>(
      room_ - rowsCut_, 0, static_cast<std::int64_t>(rowsPerBlock_)));
}

// Keepers write rows where the consumer keeps them: once a walk is closed or
// ended, the consumer may free that memory, so none may still be writing.
void RowQueue::WaitForKeepers(std::unique_lock<std::mutex> &lock) {
  keepWaits_.wait(lock, [this] { return keeping_ == 0; });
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

bool RowQueue::WorthAPass() const {
  return readyEnd_ > takenSeq_ &&
         (takenSeq_ == 0 || readyLast_ || readyRows_ >= passRows_);
}

void RowQueue::AdvanceReady() {
  while (!readyLast_ && readyEnd_ < cutSeq_ && At(readyEnd_).done) {
    const Block &b = At(readyEnd_++);
    readyRows_ += b.count;
    readyLast_ = b.last;
  }
}

std::chrono::nanoseconds RowQueue::LateAfter() const {
  return lateAfter_.count() == 0
             ? lateAfter_
             : std::max(lateAfter_, kLateFactor * blockTime_);
}

bool RowQueue::Late(const Block &b, Clock::time_point now) const {
  return !b.done && !b.second && now - b.claimed >= LateAfter();
}

// The first block computed, not finished and with one copy only, that is
// late at `now`, or -1; `next` then tells when the first of them will be.
std::int64_t RowQueue::LateBlock(Clock::time_point now,
                                 Clock::time_point &next) const {
  next = Clock::time_point::max();
  if (!open_ || lateAfter_ == kNever)
    return -1;
  const std::int64_t last = lastSeq_.load(std::memory_order_relaxed);
  const std::int64_t end =
      last == kNoLast ? claimSeq_ : std::min(claimSeq_, last + 1);
  const std::chrono::nanoseconds after = LateAfter();
  for (std::int64_t seq = takenSeq_; seq < end; ++seq) {
    const Block &b = At(seq);
    if (b.done || b.second)
      continue;
    if (now - b.claimed >= after)
      return seq;
    next = std::min(next, b.claimed + after);
  }
  return -1;
}

void RowQueue::Claim(std::int64_t seq, bool second, BlockJob &job) {
  Block &b = At(seq);
  job.walk = walk_.load(std::memory_order_relaxed);
  job.inputs = inputs_;
  job.seq = seq;
  job.firstX = b.firstX;
  job.rowsCut = b.cutRows;
  job.error = b.error; // a copy: the other copy may need it too
  job.last = b.last;
  job.second = second;
  job.firstRow = b.firstRow;
  if (second) {
    b.second = true;
  } else {
    if (job.rows.capacity() == 0 && !spare_.empty()) {
      job.rows = std::move(spare_.back());
      spare_.pop_back();
    }
    if (lateAfter_ != kNever)
      b.claimed = Clock::now();
  }
}

void RowQueue::ReleaseBuffers() {
  spare_ = decltype(spare_)(); // freed, not just emptied
  for (std::size_t i = 0; i < capacity_; ++i)
    blocks_[i].rows = std::vector<RowValues>();
}

void RowQueue::Open(WalkInputs inputs, std::size_t rowsPerBlock,
                    std::size_t blocksInFlight, std::size_t cutAhead,
                    std::chrono::nanoseconds lateAfter, RowKeeper *keeper,
                    std::int64_t room) {
  {
    std::unique_lock lock(mutex_);
    walk_.fetch_add(1, std::memory_order_relaxed);
    WaitForKeepers(lock); // of the walk dropped
    if (keeper != nullptr)
      keeper->Open(inputs);
    ReleaseBuffers();
    lastSeq_.store(kNoLast, std::memory_order_relaxed);
    inputs_ = std::move(inputs);
    rowsPerBlock_ = std::max<std::size_t>(rowsPerBlock, 1);
    inFlight_ = std::clamp<std::size_t>(blocksInFlight, 1, capacity_);
    cutAhead_ = std::clamp<std::size_t>(cutAhead, 1, inFlight_);
    spare_.reserve(inFlight_); // Take() puts buffers back without throwing
    x_ = inputs_.a;
    started_ = false;
    keeper_ = keeper;
    room_ = keeper != nullptr ? std::max<std::int64_t>(room, 0)
                              : std::numeric_limits<std::int64_t>::max();
    rowsCut_ = 0;
    roomStall_ = false;
    open_ = true;
    cutEnded_ = false;
    wantReady_ = true;
    takenSeq_ = claimSeq_ = cutSeq_ = 0;
    readyEnd_ = 0;
    readyRows_ = 0;
    readyLast_ = false;
    passRows_ = std::max<std::size_t>(rowsPerBlock_ * inFlight_ / 4, 1);
    delivered_.store(0, std::memory_order_relaxed);
    rowsInFlight_ = peakRowsInFlight_ = 0;
    // Beyond an hour is never: deadlines stay far from the clock's end.
    lateAfter_ = lateAfter > std::chrono::hours(1)
                     ? kNever
                     : std::max(lateAfter, std::chrono::nanoseconds{0});
    blockTime_ = std::chrono::nanoseconds{0};
    for (std::size_t i = 0; i < capacity_; ++i) {
      Block &b = blocks_[i];
      b.done.store(false, std::memory_order_relaxed);
      b.keeping.store(false, std::memory_order_relaxed);
      b.last = b.second = false;
      b.error = nullptr;
      b.cutRows = b.count = 0;
    }
  }
  // One worker takes the right to cut; each block it hands over wakes
  // another. Woken all at once, the workers crowd the consumer's CPU.
  workWaits_.notify_one();
  takeWaits_.notify_all();
}

void RowQueue::Close(bool tell) {
  bool notify = false;
  {
    std::unique_lock lock(mutex_);
    if (!open_)
      return;
    open_ = false;
    walk_.fetch_add(1, std::memory_order_relaxed);
    WaitForKeepers(lock);
    notify = std::exchange(wantReady_, false) && tell;
    if (!taking_) // otherwise Take() releases them once it has read them
      ReleaseBuffers();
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
    count += At(end).count;
    last = At(end).last;
    ++end;
  }
  if (end == begin) {
    wantReady_ = true;
    return Taken::kMore;
  }
  // The blocks in [begin, end) are finished and not touched again before
  // takenSeq_ moves past them, so they are read without the lock.
  taking_ = true;
  lock.unlock();
  try {
    for (std::int64_t seq = begin; seq < end; ++seq) {
      const Block &b = At(seq);
      if (b.count > 0)
        sink(b.firstX, b.rows.empty() ? nullptr : b.rows.data(), b.count);
    }
  } catch (...) {
    lock.lock();
    taking_ = false;
    if (!open_)
      ReleaseBuffers(); // closed meanwhile
    throw;
  }
  lock.lock();
  taking_ = false;
  if (walk != walk_.load(std::memory_order_relaxed)) {
    ReleaseBuffers(); // closed meanwhile
    return Taken::kDropped;
  }
  for (std::int64_t seq = begin; seq < end; ++seq) {
    Block &b = At(seq);
    rowsInFlight_ -= static_cast<std::int64_t>(std::exchange(b.cutRows, 0));
    b.done.store(false, std::memory_order_relaxed);
    b.keeping.store(false, std::memory_order_relaxed);
    b.count = 0;
    if (b.last)
      error = std::exchange(b.error, nullptr);
    // The buffer serves a later block; never more of them than blocks in
    // flight and workers.
    b.rows.clear();
    if (b.rows.capacity() > 0 && spare_.size() < spare_.capacity())
      spare_.push_back(std::move(b.rows));
    else
      b.rows = std::vector<RowValues>();
  }
  takenSeq_ = end;
  readyRows_ -= count;
  delivered_.store(end, std::memory_order_relaxed);
  if (last) {
    open_ = false;
    WaitForKeepers(lock); // of blocks after the last
    ReleaseBuffers();     // nothing of a walk stays once it has ended
  }
  const bool readyNow = !last && WorthAPass();
  wantReady_ = !last && !readyNow;
  // Only a full count of blocks in flight held the cutter back; otherwise
  // no worker waits for what this take freed, and waking one would cost the
  // consumer a system call at every take, several of them at a walk's end.
  const bool cutterFreed =
      static_cast<std::size_t>(cutSeq_ - begin) >= inFlight_ && CanCut();
  lock.unlock();
  if (cutterFreed)
    workWaits_.notify_one(); // room to cut another block
  if (readyNow && onReady_)
    onReady_();
  return last ? Taken::kEnded : Taken::kMore;
}

void RowQueue::SetRoom(std::int64_t rows) {
  {
    std::lock_guard lock(mutex_);
    if (!open_ || keeper_ == nullptr || rows <= room_)
      return;
    room_ = rows;
    roomStall_ = false;
  }
  workWaits_.notify_one(); // the cutter may go on
}

bool RowQueue::WaitsForRoom() const {
  std::lock_guard lock(mutex_);
  return open_ && roomStall_;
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
  const auto work = [this] { return Pending() || CanCut(); };
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stop.stop_requested())
      return Task::kStop;
    const Clock::time_point now =
        lateAfter_ == kNever ? Clock::time_point{} : Clock::now();
    // The block the consumer waits for goes before any other once late.
    if (lateAfter_ != kNever && open_ && takenSeq_ < claimSeq_ &&
        takenSeq_ <= lastSeq_.load(std::memory_order_relaxed) &&
        Late(At(takenSeq_), now)) {
      Claim(takenSeq_, true, job);
      if (work())
        workWaits_.notify_one(); // this worker was maybe woken for it
      return Task::kCompute;
    }
    if (work())
      break;
    Clock::time_point next;
    const std::int64_t late = LateBlock(now, next);
    if (late >= 0) {
      Claim(late, true, job);
      return Task::kCompute;
    }
    // An idle worker keeps no buffer (only a walk with a keeper leaves it
    // one between blocks).
    job.rows = std::vector<RowValues>();
    job.xs = std::vector<float>();
    if (next == Clock::time_point::max())
      workWaits_.wait(lock, stop, work);
    else
      workWaits_.wait_until(lock, stop, next, work);
  }
  // Cut while too few blocks wait, so that nobody waits for the cutter.
  if (!Pending() ||
      (CanCut() && static_cast<std::size_t>(cutSeq_ - claimSeq_) < cutAhead_)) {
    job.walk = walk_.load(std::memory_order_relaxed);
    job.inputs = inputs_;
    cutting_ = true;
    job.seq = cutSeq_;
    job.rowsPerBlock = CutLimit();
    job.x = x_;
    job.started = started_;
    return Task::kCut;
  }
  Claim(claimSeq_++, false, job);
  return Task::kCompute;
}

bool RowQueue::TakeCutBlock(BlockJob &job) {
  std::lock_guard lock(mutex_);
  if (!Pending())
    return false;
  Claim(claimSeq_++, false, job);
  return true;
}

bool RowQueue::HandOver(BlockJob &job) {
  bool more = false, tellRoom = false;
  {
    std::lock_guard lock(mutex_);
    cutting_ = false;
    const bool current = job.walk == walk_.load(std::memory_order_relaxed);
    if (current) {
      // Where the x sequence stands, a block cut or not.
      x_ = job.x;
      started_ = job.started;
    }
    if (current && job.roomFull) {
      // Nothing cut: the next row waits for room, from the same x, unless
      // the consumer made some while the cutter looked.
      if (rowsCut_ >= room_) {
        roomStall_ = true;
        tellRoom = std::exchange(wantReady_, false);
      }
    } else if (current) {
      cutEnded_ = cutEnded_ || job.last;
      Block &b = At(job.seq);
      b.error = std::exchange(job.error, nullptr);
      b.last = job.last;
      b.cutRows = job.rowsCut;
      b.second = false;
      b.firstX = job.rowsCut > 0 ? job.firstX : 0.0f;
      b.firstRow = rowsCut_;
      rowsCut_ += static_cast<std::int64_t>(job.rowsCut);
      b.terms.store(0, std::memory_order_relaxed);
      cutSeq_ = job.seq + 1;
      rowsInFlight_ += static_cast<std::int64_t>(b.cutRows);
      peakRowsInFlight_ = std::max(peakRowsInFlight_, rowsInFlight_);
      more =
          CanCut() && static_cast<std::size_t>(cutSeq_ - claimSeq_) < cutAhead_;
      if (more) {
        cutting_ = true;
        job.seq = cutSeq_;
        job.rowsPerBlock = CutLimit();
      }
    }
  }
  workWaits_.notify_one(); // the block just cut, or the right to cut
  if (tellRoom && onReady_)
    onReady_(); // the consumer is to make room
  return more;
}

bool RowQueue::Dropped(const BlockJob &job) const {
  // Once the block is taken its place may hold a later block: a done seen
  // there means this block's rows are in, or were taken, either way.
  return job.walk != walk_.load(std::memory_order_relaxed) ||
         job.seq > lastSeq_.load(std::memory_order_relaxed) ||
         job.seq < delivered_.load(std::memory_order_relaxed) ||
         At(job.seq).done.load(std::memory_order_relaxed) ||
         At(job.seq).keeping.load(std::memory_order_relaxed);
}

void RowQueue::ReportTerms(const BlockJob &job, std::int64_t terms) {
  std::lock_guard lock(mutex_); // the block's place stays its own meanwhile
  if (!Dropped(job))
    At(job.seq).terms.store(terms, std::memory_order_relaxed);
}

void RowQueue::Finish(BlockJob &job) {
  bool due = false, notify = false;
  {
    std::unique_lock lock(mutex_);
    if (Dropped(job)) {
      lock.unlock();
      job.rows =
          std::vector<RowValues>(); // the worker keeps no buffer between blocks
      job.xs = std::vector<float>();
      return;
    }
    Block &b = At(job.seq);
    if (!job.second && lateAfter_ != kNever) {
      // Only first copies delivered count: a held-up block overtaken by its
      // second copy would stretch the average, and with it the lateness.
      const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(
          Clock::now() - b.claimed);
      blockTime_ =
          blockTime_.count() == 0 ? took : blockTime_ + (took - blockTime_) / 8;
    }
    if (keeper_ != nullptr && !job.rows.empty()) {
      // This copy's rows are the block's: written where they are kept,
      // without the lock, the other copy dropped meanwhile.
      b.keeping.store(true, std::memory_order_relaxed);
      ++keeping_;
      RowKeeper *const keeper = keeper_;
      const std::int64_t first = b.firstRow;
      lock.unlock();
      keeper->Keep(first, job.xs.data(), job.rows.data(), job.rows.size());
      lock.lock();
      if (--keeping_ == 0)
        keepWaits_.notify_all();
      if (job.walk != walk_.load(std::memory_order_relaxed))
        return; // closed meanwhile; the worker keeps its buffer
      b.count = job.rows.size();
      job.rows.clear(); // the worker's buffer serves its next block
    } else {
      b.count = job.rows.size();
      b.rows.swap(job.rows); // job.rows: empty, as Take() left it
    }
    b.error = std::exchange(job.error, nullptr);
    b.last = job.last;
    b.done.store(true, std::memory_order_relaxed);
    if (job.last) {
      // An error cuts the walk short: no block after this one is wanted.
      cutEnded_ = true;
      lastSeq_.store(
          std::min(lastSeq_.load(std::memory_order_relaxed), job.seq),
          std::memory_order_relaxed);
    }
    due = job.seq == takenSeq_;
    AdvanceReady();
    notify = wantReady_ && WorthAPass();
    if (notify)
      wantReady_ = false;
  }
  if (due)
    takeWaits_.notify_all();
  if (notify && onReady_)
    onReady_();
}
