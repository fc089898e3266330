#pragma once

// The queue between the walk engine's workers and its consumer
// (tabulation/walkengine.h): blocks of rows in the order of their x, a
// bounded number of them in flight. It is all the state the engine's threads
// share, and every member is safe to call from any thread; the consumer's
// side (Open, Take, WaitFor, DueRow) from one thread at a time.
//
// Stepping x is serial and costs about a hundredth of a short row, so one
// worker at a time holds the right to cut: it steps x for up to rowsPerBlock
// rows, keeping only the first x and the count, hands the block over, and
// goes on cutting while fewer than cutAhead blocks wait to be computed. The
// other workers take cut blocks in order, compute their rows and deliver them
// (Finish), without waiting for the cutter as long as blocks are cut ahead. The
// consumer takes finished rows strictly in order, a block at a time, so a slow
// consumer holds the workers back once blocksInFlight blocks are cut and not
// taken.
//
// A block whose worker falls behind (the system runs something else on its
// CPU) holds up every row after it. Once such a block is late, a worker with
// nothing else to do, or the next one to look for work if the block is the
// one the consumer waits for, computes it a second time: the rows are the
// same bits either way, and whichever copy finishes first is delivered.
//
// A worker computes a block's rows into a buffer that goes round between
// blocks taken and blocks claimed: a walk allocates no more buffers than
// blocks in flight and workers (and a helping consumer), and frees every
// one when it ends or is closed, so that nothing of it stays for the
// queue's life.
//
// A walk opened with a keeper (RowKeeper) has its rows written where the
// consumer keeps them, by the worker that computed each block, before the
// consumer hears of the block: the consumer then only counts rows, and the
// blocks hold no buffers, a worker keeping its own while it has work. The
// consumer gives the room it has made, in rows from the walk's first; the
// cutter cuts no row beyond it, and says when a row is due that has none.
//
// Each walk opened is a new generation: a block of a dropped walk, or one
// after the block that ended the walk, or the slower copy of a late block, is
// thrown away when it arrives, and Dropped() tells its worker to stop early.

#include "tabulation/series.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

// What a walk is computed from.
struct WalkInputs {
  float a = 0, h = 0;
  Extended end = 0; // b + h in extended
  std::int32_t n = 0;
  std::shared_ptr<const std::string> separator; // shared: copies never throw
  std::shared_ptr<const std::string> typedStep; // h as typed, for messages
};

// Rows as a sink gets them (RowQueue::Sink), from x on in the walk's steps
// of h, appended to `out` whole.
inline void AppendRows(std::vector<TSeriesRow> &out, float x, float h,
                       const RowValues *rows, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, x = NextX(x, h))
    out.push_back(RowOf(x, rows[i]));
}

// Where a consumer keeps a walk's rows (RowQueue::Open).
class RowKeeper {
public:
  // A walk opens: its rows are kept from now on, until the next one opens.
  // Called before any row of it is kept or handed over, on the thread that
  // starts it; none of the walk before is being kept any more.
  virtual void Open(const WalkInputs &) noexcept {}
  // Keeps rows first, first + 1, ... (from the walk's first row on), row i
  // at x[i] (the walk's steps of h, as computed). Called on the workers, each
  // row once, for rows within the room the consumer gave, several calls at
  // a time for rows apart; every call has returned before the walk is
  // closed, ended, or a new one opened.
  virtual void Keep(std::int64_t first, const float *x, const RowValues *rows,
                    std::size_t count) noexcept = 0;

protected:
  ~RowKeeper() = default;
};

// One block on its way through a worker.
struct BlockJob {
  std::uint64_t walk = 0; // the generation it belongs to
  std::int64_t seq = 0;   // its place in the walk's order of blocks
  WalkInputs inputs;
  std::size_t rowsPerBlock = 0;
  float x = 0;          // the x sequence: the x of the last row cut, or a
  bool started = false; // whether the first x was tested
  // What a cut leaves: its rows are the rowsCut x values from firstX on,
  // each the NextX of the one before, so that cutting writes no memory.
  float firstX = 0;
  std::size_t rowsCut = 0;
  bool roomFull = false;       // the cut found a row due beyond the room
  std::int64_t firstRow = 0;   // the walk's row at firstX
  std::vector<RowValues> rows; // the rows computed, from firstX on
  std::vector<float> xs;       // their x, for a keeper
  std::exception_ptr error;    // raised after the rows
  bool last = false;           // no block follows: the walk ends here
  bool second = false;         // the second copy of a late block
};

class RowQueue {
public:
  enum class Taken { kMore, kEnded, kDropped };
  enum class Task { kStop, kCut, kCompute };

  // blocks: the most blocks any walk may have in flight. onReady is called
  // without the lock when rows worth a pass of the consumer become ready
  // after it has taken all there was (see WalkEngine); it must not throw.
  // Worth a pass: the walk's first rows, its end, or a quarter of the rows
  // it may have in flight, so that a consumer is woken a few times a walk
  // rather than for every block.
  RowQueue(std::size_t blocks, std::function<void()> onReady);

  // Drops the walk in flight and opens a new one. A block is late once it
  // has been computed for lateAfter and for four times as long as the blocks
  // of the walk take on average; lateAfter = nanoseconds::max(): never, 0: at
  // once (for tests: every block may be computed twice).
  // keeper: where the workers write the rows (null: the blocks hold them
  // for the sink), room the rows it has room for.
  void Open(WalkInputs inputs, std::size_t rowsPerBlock,
            std::size_t blocksInFlight, std::size_t cutAhead,
            std::chrono::nanoseconds lateAfter, RowKeeper *keeper = nullptr,
            std::int64_t room = std::numeric_limits<std::int64_t>::max());
  // The keeper has room for the walk's rows up to `rows`; it only grows.
  void SetRoom(std::int64_t rows);
  // Whether the walk has a row due that the room has no place for: it goes
  // on once SetRoom() makes some.
  bool WaitsForRoom() const;
  // Drops the walk in flight: Take() reports kDropped. `tell`: call onReady
  // if the consumer waits to hear of rows.
  void Close(bool tell);

  // Receives the rows of one block where they lie, without the lock.
  // Rows in order: the first at x = firstX, each next one at NextX of the
  // x before it; `rows` is null when a keeper has kept them.
  using Sink = std::function<void(float firstX, const RowValues *rows,
                                  std::size_t count)>;

  // Hands the rows of the finished blocks next in order to `sink`, a block
  // at a time, at once: whole blocks, until they hold maxRows rows or more.
  // kEnded once the block that ends the walk is taken, `error` then holding
  // what ended it (null when it completed). An exception of the sink passes
  // through and leaves the queue as it was.
  Taken Take(const Sink &sink, std::size_t maxRows, std::exception_ptr &error);
  // Waits until Take() has something to give, at most `timeout`.
  bool WaitFor(std::chrono::nanoseconds timeout);
  // The x of the next row not taken and the terms of it summed so far; false
  // while no such row is cut.
  bool DueRow(float &x, std::int64_t &terms) const;
  std::int64_t PeakRowsInFlight() const;
  std::int64_t RowsInFlightBound() const;

  // Waits for work of the open walk and fills `job` for it: kCompute, a cut
  // block with the x of its rows (job.second: a late block's second copy);
  // kCut, the right to cut the next block, with where the x sequence stands;
  // kStop once `stop` is requested.
  Task Next(std::stop_token stop, BlockJob &job);
  // Fills `job` with a cut block no worker has taken yet, for a thread that
  // helps between its own work; false at once when there is none.
  bool TakeCutBlock(BlockJob &job);
  // Hands over the block just cut. True when the cutter is to cut the next
  // one too (`job` then set for it), false when it gave the right back.
  bool HandOver(BlockJob &job);
  // Whether the job's rows are no longer wanted.
  bool Dropped(const BlockJob &job) const;
  // Progress inside a long row of the job.
  void ReportTerms(const BlockJob &job, std::int64_t terms);
  // Delivers the computed block, or frees its rows when they are not
  // wanted; job.rows is left empty either way.
  void Finish(BlockJob &job);

private:
  using Clock = std::chrono::steady_clock;

  // A line each: workers poll `done` of their own block.
  struct alignas(64) Block {
    std::vector<RowValues> rows; // empty when kept
    std::exception_ptr error;
    std::int64_t firstRow = 0;
    std::size_t cutRows = 0;
    std::size_t count = 0; // the rows delivered
    float firstX = 0;
    bool last = false;
    bool second = false; // a second copy is computed
    Clock::time_point claimed;
    std::atomic<bool> done{false};    // written under the lock
    std::atomic<bool> keeping{false}; // a copy is being kept: the other goes
    std::atomic<std::int64_t> terms{0};
  };

  Block &At(std::int64_t seq) const {
    return blocks_[static_cast<std::size_t>(seq) % capacity_];
  }
  bool CanCut() const;
  std::size_t CutLimit() const;
  void WaitForKeepers(std::unique_lock<std::mutex> &lock);
  bool Pending() const;
  bool DueReady() const;
  bool WorthAPass() const;
  void AdvanceReady();
  std::chrono::nanoseconds LateAfter() const;
  bool Late(const Block &b, Clock::time_point now) const;
  std::int64_t LateBlock(Clock::time_point now, Clock::time_point &next) const;
  void Claim(std::int64_t seq, bool second, BlockJob &job);
  void ReleaseBuffers();

  const std::size_t capacity_;
  const std::unique_ptr<Block[]> blocks_;
  const std::function<void()> onReady_;

  mutable std::mutex mutex_;
  std::condition_variable_any workWaits_; // idle workers
  std::condition_variable takeWaits_;     // a consumer in WaitFor
  std::condition_variable keepWaits_;     // the end of a walk, for keepers

  // Under mutex_.
  WalkInputs inputs_;
  std::size_t rowsPerBlock_ = 1, inFlight_ = 1, cutAhead_ = 1;
  float x_ = 0;
  bool started_ = false;
  bool open_ = false;      // a walk runs: neither closed nor its end taken
  bool cutting_ = false;   // a worker holds the right to cut
  bool cutEnded_ = false;  // the last block is cut
  bool wantReady_ = false; // the consumer took all there was
  bool taking_ = false;    // Take() reads rows without the lock
  RowKeeper *keeper_ = nullptr;
  int keeping_ = 0;          // workers in keeper_->Keep()
  std::int64_t rowsCut_ = 0; // the walk's rows cut so far
  std::int64_t room_ = 0;    // the keeper's room, in rows
  bool roomStall_ = false;   // a row is due beyond room_
  // Buffers of blocks taken, for the blocks claimed next: a block's rows
  // are written into one, so that a walk allocates no more of them than
  // blocks in flight and workers. None stays once the walk has ended or is
  // closed.
  std::vector<std::vector<RowValues>> spare_;
  // Blocks [takenSeq_, claimSeq_) are taken by workers or finished, blocks
  // [claimSeq_, cutSeq_) are cut and wait for a worker.
  std::int64_t takenSeq_ = 0, claimSeq_ = 0, cutSeq_ = 0;
  // Blocks [takenSeq_, readyEnd_) are finished, readyRows_ rows in all,
  // readyLast_ when the last of them ends the walk; a pass is worth it from
  // passRows_ rows on.
  std::int64_t readyEnd_ = 0;
  std::size_t readyRows_ = 0, passRows_ = 1;
  bool readyLast_ = false;
  std::int64_t rowsInFlight_ = 0, peakRowsInFlight_ = 0;
  std::chrono::nanoseconds lateAfter_ = std::chrono::nanoseconds::max();
  std::chrono::nanoseconds blockTime_{0}; // the walk's average, from firsts

  // Also read by workers without the lock, each on a line of its own so
  // that the writes around the lock do not evict them.
  alignas(64) std::atomic<std::uint64_t> walk_{0};
  alignas(64) std::atomic<std::int64_t> lastSeq_{0};   // blocks after it: none
  alignas(64) std::atomic<std::int64_t> delivered_{0}; // takenSeq_, for polls
};
