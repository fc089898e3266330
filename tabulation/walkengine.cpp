#include "tabulation/walkengine.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

namespace {

// About 0.5 ms of work at n = 10 (1638 rows), 16 rows at n = 1000, one row
// from n = 16384 on: enough blocks to keep every worker busy to the end.
constexpr std::int64_t kDefaultBlockTerms = 16384;
// Series terms a worker computes between looks at whether its block is
// still wanted, in whole rows: a tenth of a millisecond or so.
constexpr std::int64_t kTermsPerLook = 4096;
// Bounds a block of very short rows (n < 8): 2048 rows are 48 KiB.
constexpr std::int64_t kMaxBlockRows = 2048;
// Cut and not yet taken: enough to ride out a consumer that takes in bursts
// (a repaint, a slow event) or a worker that the system holds up while it
// computes the block due next. At least kBlocksPerWorker blocks a worker, and
// more while they hold fewer than kRowsInFlight rows (6 MiB): long rows make
// small blocks of long work, and eight blocks of them last only a few
// milliseconds on two workers. Up to one block per worker is cut ahead of
// the workers.
constexpr std::size_t kBlocksPerWorker = 8;
constexpr std::int64_t kRowsInFlight = std::int64_t{1} << 18;
constexpr std::size_t kMaxBlocksInFlight = 1024;
// A block computed for longer than this (and than four times the walk's
// average) is late: a free worker computes it too. Blocks of more work than
// kMaxSecondTerms (one long row) are never computed twice.
constexpr std::chrono::nanoseconds kLateAfter = std::chrono::milliseconds(1);
constexpr std::int64_t kMaxSecondTerms = 4 * kDefaultBlockTerms;
// Work of one Take() without workers: a few milliseconds.
constexpr std::int64_t kSliceTerms = std::int64_t{1} << 18;

std::int64_t RowCost(std::int32_t n) { return std::max<std::int64_t>(n, 1); }

// Keeps the calling thread on one CPU. Left to wander, workers woken
// together are often put two to a CPU for milliseconds while other CPUs
// idle, and the walk waits on the halves. A worker held up on its CPU by
// another program loses only its own blocks, which free workers compute too.
void StayOn(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set); // a hint only
}

} // namespace

WalkEngine::WalkEngine(int threads, std::function<void()> onReady)
    : onReady_(std::move(onReady)),
      queue_(std::max(kMaxBlocksInFlight,
                      kBlocksPerWorker *
                          static_cast<std::size_t>(std::max(threads, 1))),
             onReady_),
      blockTerms_(kDefaultBlockTerms), lateAfter_(kLateAfter) {
  workers_.reserve(static_cast<std::size_t>(std::max(threads, 0)));
  // A worker for each CPU, each on its own. Fewer workers are left to the
  // system, which spreads a few threads well and may move them away from
  // other load; a lone worker, whose late blocks nobody else can compute,
  // too.
  std::vector<int> cpus = AffinityCpus();
  if (threads < 2 || cpus.size() != static_cast<std::size_t>(threads))
    cpus.clear();
  for (int i = 0; i < threads; ++i) {
    const int cpu = cpus.empty() ? -1 : cpus[static_cast<std::size_t>(i)];
    try {
      workers_.emplace_back(kWorkerStackBytes, "walk worker",
                            [this, cpu](std::stop_token stop) {
                              if (cpu >= 0)
                                StayOn(cpu);
                              Work(stop);
                            });
    } catch (const std::system_error &) {
      break; // go on with the threads there are
    }
  }
}

WalkEngine::~WalkEngine() {
  inlineCancelled_.store(true, std::memory_order_relaxed);
  queue_.Close(false); // nobody is left to tell
  for (SizedThread &worker : workers_)
    worker.request_stop();
  workers_.clear();
}

void WalkEngine::SetBlockTerms(std::int64_t terms) {
  blockTerms_ = std::max<std::int64_t>(terms, 1);
}

void WalkEngine::SetLateAfter(std::chrono::nanoseconds after) {
  lateAfter_ = after;
}

void WalkEngine::Start(const WalkRequest &walk, const Options &options) {
  const float a = walk.a, b = walk.b, h = walk.h;
  const std::int32_t n = walk.n;
  const std::string_view decimalSeparator = options.decimalSeparator;
  const std::string_view typedStep = walk.typedStep;
  a_ = a;
  h_ = h;
  end_ = WalkEnd(b, h);
  n_ = n;
  error_ = nullptr;
  rows_ = 0;
  lastX_ = a;
  ended_ = complete_ = false;
  try {
    WalkInputs inputs{a,
                      h,
                      end_,
                      n,
                      std::make_shared<const std::string>(decimalSeparator),
                      std::make_shared<const std::string>(typedStep)};
    if (workers_.empty()) {
      if (options.keeper != nullptr)
        options.keeper->Open(inputs);
      inlineCancelled_.store(false, std::memory_order_relaxed);
      inline_.emplace(a, b, h, n, decimalSeparator);
      inline_->SetTypedStep(typedStep);
      inline_->SetPoll(
          [this] { return !inlineCancelled_.load(std::memory_order_relaxed); });
    } else {
      const std::int64_t rows =
          std::clamp(blockTerms_ / RowCost(n), std::int64_t{1}, kMaxBlockRows);
      const std::size_t blocks =
          std::max(kBlocksPerWorker * workers_.size(),
                   std::min(kMaxBlocksInFlight,
                            static_cast<std::size_t>(kRowsInFlight / rows)));
      queue_.Open(std::move(inputs), static_cast<std::size_t>(rows), blocks,
                  workers_.size(),
                  rows * RowCost(n) <= kMaxSecondTerms
                      ? lateAfter_
                      : std::chrono::nanoseconds::max(),
                  options.keeper, options.room);
      return; // the first block tells of itself
    }
  } catch (...) {
    // Only memory can run out here; the walk ends before its first row.
    queue_.Close(false);
    inline_.reset();
    error_ = std::current_exception();
  }
  if (onReady_)
    onReady_();
}

bool WalkEngine::Finished(std::exception_ptr error, bool complete) {
  slice_ = std::vector<RowValues>(); // nothing of a walk stays
  error_ = std::move(error);
  complete_ = complete && !error_;
  ended_ = true;
  return false;
}

bool WalkEngine::Take(std::vector<TSeriesRow> &out) {
  return Take([this, &out](float x, const RowValues *rows, std::size_t count) {
    AppendRows(out, x, h_, rows, count);
  });
}

bool WalkEngine::Take(const RowSink &sink, std::size_t maxRows) {
  if (ended_)
    return false;
  if (error_) // the start failed
    return Finished(error_, false);
  if (workers_.empty())
    return TakeInline(sink, maxRows);
  std::exception_ptr error;
  RowQueue::Taken taken;
  try {
    taken = queue_.Take(
        [&](float firstX, const RowValues *rows, std::size_t count) {
          sink(firstX, rows, count);
          rows_ += static_cast<std::int64_t>(count);
          lastX_ = firstX; // a row done, for the progress
        },
        maxRows, error);
  } catch (...) {
    // The sink found no memory: the walk ends after the rows it took.
    queue_.Close(false);
    return Finished(std::current_exception(), false);
  }
  if (taken == RowQueue::Taken::kMore)
    return true;
  return Finished(std::move(error), taken == RowQueue::Taken::kEnded);
}

bool WalkEngine::TakeInline(const RowSink &sink, std::size_t maxRows) {
  const auto cancelled = [this] {
    return inlineCancelled_.load(std::memory_order_relaxed);
  };
  if (!inline_ || cancelled())
    return Finished(nullptr, false);
  std::exception_ptr error;
  try {
    slice_.clear();
    float firstX = 0;
    try {
      TSeriesRow row;
      for (std::int64_t left = kSliceTerms;
           left > 0 && slice_.size() < maxRows && !cancelled();
           left -= RowCost(n_)) {
        if (!inline_->Next(row, left))
          break;
        if (slice_.empty())
          firstX = row.x;
        slice_.push_back({row.y, row.s});
      }
    } catch (...) {
      error = std::current_exception(); // after the rows of the slice
    }
    if (!slice_.empty()) {
      sink(firstX, slice_.data(), slice_.size());
      rows_ += static_cast<std::int64_t>(slice_.size());
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (error || inline_->Ended() || cancelled())
    return Finished(std::move(error), !cancelled());
  if (onReady_)
    onReady_();
  return true;
}

bool WalkEngine::Help() {
  // The block's buffers go with it: the consumer's thread keeps nothing of
  // a walk between its blocks, which a walk cancelled meanwhile would leave.
  BlockJob job;
  if (ended_ || error_ || workers_.empty() || !queue_.TakeCutBlock(job))
    return false;
  if (Compute(job)) // a first copy: false never
    queue_.Finish(job);
  return true;
}

bool WalkEngine::WaitFor(std::chrono::milliseconds timeout) {
  if (ended_ || workers_.empty() || error_)
    return true;
  return queue_.WaitFor(timeout);
}

void WalkEngine::SetRoom(std::int64_t rows) {
  if (!workers_.empty())
    queue_.SetRoom(rows);
}

bool WalkEngine::WaitsForRoom() const {
  return !workers_.empty() && !ended_ && queue_.WaitsForRoom();
}

void WalkEngine::Cancel() {
  inlineCancelled_.store(true, std::memory_order_relaxed);
  queue_.Close(true);
}

void WalkEngine::RethrowError() const {
  if (error_)
    std::rethrow_exception(error_);
}

double WalkEngine::Progress() const {
  if (complete_)
    return 1.0;
  if (workers_.empty())
    return inline_ ? inline_->Progress() : 0.0;
  const double taken = WalkShare(a_, h_, end_, lastX_, rows_ > 0 ? 1.0 : 0.0);
  float x;
  std::int64_t terms;
  if (ended_ || !queue_.DueRow(x, terms))
    return taken;
  // The next row's x, rounded to single, may lie a little below the last
  // one's x + h: progress never goes back.
  return std::max(taken,
                  WalkShare(a_, h_, end_, x,
                            n_ > 0 ? static_cast<double>(terms) / n_ : 0.0));
}

std::int64_t WalkEngine::PeakRowsInFlight() const {
  return queue_.PeakRowsInFlight();
}

std::int64_t WalkEngine::RowsInFlightBound() const {
  return queue_.RowsInFlightBound();
}

void WalkEngine::Work(std::stop_token stop) {
  BlockJob job;
  for (;;) {
    switch (queue_.Next(stop, job)) {
    case RowQueue::Task::kStop:
      return;
    case RowQueue::Task::kCut:
      do
        Cut(job);
      while (queue_.HandOver(job));
      break;
    case RowQueue::Task::kCompute:
      if (Compute(job))
        queue_.Finish(job);
      break;
    }
  }
}

void WalkEngine::Cut(BlockJob &job) {
  // The x sequence of the serial walk, carried on from the block before.
  // Only the first x is kept: the worker that computes the block steps the
  // same way from it, and the cutter, writing nothing, stays far ahead.
  job.error = nullptr;
  job.last = false;
  job.roomFull = false;
  const WalkInputs &in = job.inputs;
  float x = job.x;
  const float below = GreatestSingleBelow(in.end);
  std::size_t rows = 0;
  try {
    if (!job.started) {
      const bool due =
          FirstRowDue(in.a, in.h, in.end, *in.separator, *in.typedStep);
      if (due && job.rowsPerBlock == 0) {
        job.roomFull = true; // the first row waits for room
        job.rowsCut = 0;
        return;
      }
      job.started = true;
      job.last = !due;
      rows = job.last ? 0 : 1;
      job.firstX = x;
    }
    const float h = in.h;
    while (!job.last && rows < job.rowsPerBlock) {
      // The steps of StepToNextRow that move x on to a row that is due, in
      // a run with no call in it, its test all in singles. Anything else
      // (the end, a stall, an overflow) is left to StepToNextRow.
      const std::size_t before = rows;
      const float from = x;
      for (float next = NextX(x, h);
           rows < job.rowsPerBlock && next > x && next <= below;
           next = NextX(x, h)) {
        x = next;
        ++rows;
      }
      if (before == 0 && rows > 0)
        job.firstX = NextX(from, h);
      if (rows == job.rowsPerBlock)
        break;
      float step = x;
      if (!StepToNextRow(step, h, in.end, *in.separator, *in.typedStep)) {
        job.last = true;
        break;
      }
      if (rows++ == 0)
        job.firstX = step;
      x = step;
    }
    if (!job.last && job.rowsPerBlock == 0) {
      // No room for a row: whether one is due, or the walk ends here (or
      // at an error), without stepping x on.
      float step = x;
      const float next = NextX(x, in.h);
      if ((next > x && in.end > next) ||
          StepToNextRow(step, in.h, in.end, *in.separator, *in.typedStep))
        job.roomFull = true;
      else
        job.last = true;
    }
  } catch (...) {
    job.error = std::current_exception();
    job.last = true;
  }
  job.x = x;
  job.rowsCut = rows;
}

bool WalkEngine::Compute(BlockJob &job) {
  const WalkInputs &in = job.inputs;
  job.rows.clear();
  job.xs.clear();
  try {
    try {
      job.rows.reserve(job.rowsCut);
      job.xs.reserve(job.rowsCut);
    } catch (const std::bad_alloc &) {
      if (job.second)
        return false; // a second copy goes without; the walk goes on
      throw;
    }
    float x = job.firstX;
    const std::int64_t rowsPerLook =
        std::max<std::int64_t>(kTermsPerLook / RowCost(in.n), 1);
    for (std::size_t i = 0, look = 0; i < job.rowsCut; ++i) {
      // A look at the queue reads lines the consumer and other workers
      // write: rows between looks keep the stop prompt without the traffic.
      if (look-- == 0) {
        if (queue_.Dropped(job))
          return true;
        look = static_cast<std::size_t>(rowsPerLook) - 1;
      }
      // The steps the cutter took without an error or the end.
      if (i > 0)
        x = NextX(x, in.h);
      RowInProgress row = BeginRow(x, *in.separator);
      while (!ContinueRow(row, in.n, kTermsPerPoll, *in.separator)) {
        if (queue_.Dropped(job))
          return true;
        if (i == 0 && !job.second)
          queue_.ReportTerms(job, row.terms);
      }
      job.rows.push_back({row.row.y, row.row.s});
      job.xs.push_back(x);
    }
  } catch (...) {
    // An error of the next row, or no memory for the block's rows: the
    // block, and the walk, end after the rows computed.
    job.error = std::current_exception();
    job.last = true;
  }
  return true;
}
