#pragma once

// Computes the rows of one walk on a pool of worker threads, bit for bit the
// rows SeriesWalk gives, and hands them to one consumer strictly in order,
// without ever making it wait: the GUI thread starts a walk, takes what is
// ready whenever it is told rows are ready, and shows progress.
//
// The pool starts with the engine and serves every walk until the engine
// goes; with a worker for each usable CPU, each stays on its own. One
// worker at a time steps x exactly as the serial walk does and cuts the x
// values into blocks of about the same work (rows times terms); the
// workers compute blocks in parallel with the serial walk's own code
// (tabulation/series.h), and finished blocks wait in a bounded queue
// (tabulation/rowqueue.h) until they are taken: a slow consumer holds the
// workers back instead of piling up rows. A block whose worker falls behind
// is computed a second time by a free worker, so that one held-up thread does
// not hold up the rows after it. A consumer whose thread has a CPU to spare
// may compute cut blocks too, one per Help(). When no worker thread could be
// started, the consumer's own thread runs the serial walk inside Take(), a
// slice of bounded work per call.
//
// The pool is the one fan-out that does not go through ForEachRange
// (parallel/foreachrange.h), which splits a range known in advance and joins
// its threads before it returns: a walk's rows are known only as they are
// cut, and the GUI thread must never wait for them. It takes the CPUs it
// counts and pins its workers to from parallel/cpus.h.
//
// An error the serial walk raises (ERangeError, EStepError, with the same
// message and separator) or a std::bad_alloc ends the walk after exactly the
// rows before it: Take() delivers those rows, returns false, and Error()
// holds the exception.
//
// Rows in flight are bounded, and nothing of a walk stays in the engine
// once it has ended or is cancelled: the memory of its blocks is freed (the
// consumer may give it back to the system with malloc_trim). A consumer
// that gives a keeper (RowKeeper, tabulation/rowqueue.h) has the workers
// write the rows where it keeps them: the blocks then hold none, and a
// worker frees its own buffer when it runs out of work.
//
// Threads: Cancel() may be called from any thread; every other member from
// one thread at a time, the consumer's (the GUI thread). The ready callback
// runs on a worker, or on the thread calling Start(), Take() or Cancel(),
// never under a lock of the engine; it must be quick and must not throw.
//
//   WalkEngine engine(UsableCpus(), [&] { /* post an event */ });
//   engine.Start({a, b, h, n, typedStep}, {separator});
//   // on each event:
//   rows.clear();
//   const bool more = engine.Take(rows); // show rows, engine.Progress()
//   if (!more) engine.RethrowError();    // the walk has ended

#include "parallel/cpus.h"
#include "parallel/sizedthread.h"
#include "tabulation/rowqueue.h"
#include "tabulation/series.h"
#include "tabulation/walkrequest.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

class WalkEngine {
public:
  // Starts `threads` workers, fewer where a thread cannot be started, down to
  // none. onReady: called once rows worth a pass become ready after a
  // Take() that left nothing worth one (the walk's first rows, its end, or
  // a quarter of the rows it may have in flight; rows short of that wait
  // for the consumer's next look), and after Start() and each Take() that
  // leaves more to compute when there are no workers.
  explicit WalkEngine(int threads = UsableCpus(),
                      std::function<void()> onReady = {});
  // Cancels the walk and joins the workers, within a poll of a long row.
  // It calls onReady no more itself, but a worker may be inside it until the
  // destructor returns.
  ~WalkEngine();
  WalkEngine(const WalkEngine &) = delete;
  WalkEngine &operator=(const WalkEngine &) = delete;

  // The workers running; 0 when the consumer computes rows in Take().
  int Threads() const { return static_cast<int>(workers_.size()); }

  // The stack of each worker (parallel/sizedthread.h): a worker touched
  // 12 KB at most in bench/headroom_bench, in rows of 300 000 terms and in
  // walks that end in an error.
  static constexpr std::size_t kWorkerStackBytes = std::size_t{256} << 10;

  // Terms of work per block (rows times max(n, 1)) for walks started from
  // now on; the default suits both short and long rows.
  void SetBlockTerms(std::int64_t terms);
  // How long a block is computed before it is late and a free worker
  // computes it too (see tabulation/rowqueue.h), for walks started from now
  // on; 0: at once, so that tests meet both copies everywhere.
  void SetLateAfter(std::chrono::nanoseconds after);

  // Starts the walk of TabulateSeries(a, b, h, n), cancelling the one
  // running; returns at once. decimalSeparator and the walk's typedStep (h
  // as the user typed it, see SeriesWalk::SetTypedStep) are for error
  // messages.
  //
  // With a keeper, the workers write the rows there themselves
  // (tabulation/rowqueue.h), for the walk's rows below `room`; the sink of
  // Take() then gets their count with null rows, and SetRoom() makes more
  // room. Without workers the rows still come to the sink, and the room
  // plays no part.
  // The keeper hears of the walk first (RowKeeper::Open).
  struct Options {
    std::string_view decimalSeparator = ",";
    RowKeeper *keeper = nullptr;
    std::int64_t room = std::numeric_limits<std::int64_t>::max();
  };
  void Start(const WalkRequest &walk, const Options &options);
  void Start(const WalkRequest &walk) { Start(walk, Options{}); }
  // The keeper has room for the walk's rows below `rows`.
  void SetRoom(std::int64_t rows);
  // Whether the walk waits for room for its next row (never without
  // workers): it goes on once SetRoom() makes some.
  bool WaitsForRoom() const;

  // Appends the finished rows that are ready to `out`, in order (for a walk
  // without a keeper), and returns
  // at once (without workers: after computing a bounded slice of rows).
  // False once the walk has ended, was cancelled or none was started; `out`
  // may have got its last rows in that same call.
  bool Take(std::vector<TSeriesRow> &out);

  // Receives rows where the engine holds them, until the call returns.
  using RowSink = RowQueue::Sink;
  // Take() for a consumer that keeps rows elsewhere, with one copy: the rows
  // ready go to `sink` in order, some rows at a time, about maxRows at most
  // (the engine's blocks are whole; with workers, at least one). An
  // exception of the sink (std::bad_alloc) ends the walk after the rows of
  // the calls that returned, and is Error().
  bool Take(const RowSink &sink,
            std::size_t maxRows = std::numeric_limits<std::size_t>::max());

  // Computes one block of the walk on the consumer's thread, if one is cut
  // and no worker has taken it: about a block's work (SetBlockTerms), 0,5 ms
  // by default, but never less than a whole row, which from n = 16384 on is
  // the block (so for long rows this is no call for a GUI thread). True when
  // it did, and there may be more; false at once otherwise (always without
  // workers, whose walk Take() computes). For a consumer whose thread has a
  // CPU of its own and idles between its events: its blocks are delivered,
  // kept and late like a worker's.
  bool Help();

  // Waits at most `timeout` until Take() has rows or the end to give; true
  // when it has. Returns at once without workers.
  bool WaitFor(std::chrono::milliseconds timeout);

  // Ends the walk in flight within a poll of a long row: Take() then returns
  // false, rows not yet taken are dropped, Error() stays empty. Any thread.
  void Cancel();

  // Whether Take() has returned false for the current walk.
  bool Ended() const { return ended_; }
  // What ended the walk, once Take() has returned false: an ERangeError,
  // EStepError or std::bad_alloc; null when it completed or was cancelled.
  std::exception_ptr Error() const { return error_; }
  void RethrowError() const;

  // The share of the walk taken, from 0 to 1 (1 once it completed), finite
  // for every input; within a long row, the terms of it summed count.
  double Progress() const;
  // The rows taken so far.
  std::int64_t Rows() const { return rows_; }

  // For tests: the most rows cut and not yet taken, over the current walk,
  // and the bound the queue holds that to.
  std::int64_t PeakRowsInFlight() const;
  std::int64_t RowsInFlightBound() const;

private:
  void Work(std::stop_token stop);
  static void Cut(BlockJob &job);
  // False when the rows are not to be delivered (a second copy without
  // memory).
  bool Compute(BlockJob &job);
  bool TakeInline(const RowSink &sink, std::size_t maxRows);
  bool Finished(std::exception_ptr error, bool complete);

  const std::function<void()> onReady_;
  RowQueue queue_;
  std::int64_t blockTerms_;
  std::chrono::nanoseconds lateAfter_;

  // The consumer's view of the current walk.
  float a_ = 0, h_ = 0;
  Extended end_ = 0;
  std::int32_t n_ = 0;
  std::optional<SeriesWalk> inline_; // the walk when there are no workers
  std::vector<RowValues> slice_;     // its rows of one Take()
  std::atomic<bool> inlineCancelled_{false};
  std::exception_ptr error_;
  std::int64_t rows_ = 0;
  float lastX_ = 0;
  bool ended_ = true, complete_ = false;

  // Last, so that the workers are joined before anything they use goes.
  std::vector<SizedThread> workers_;
};
