#include "ui/tablewalk.h"

#include "parallel/cpus.h"
#include "table/seriestable.h"
#include "tabulation/walkengine.h"
#include "ui/forms/form.h"
#include "ui/forms/outofmemory.h"
#include "ui/forms/stringgrid.h"
#include "ui/progress.h"
#include "ui/uitexts.h"
#include "ui/walknotes.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>

namespace {

constexpr int kTimerMs = 10;       // a pass at least this often
constexpr int kPassMs = 8;         // rows stored in one pass, at most
constexpr int kFlushMs = 40;       // the view hears of new rows this often,
constexpr int kFlushShare = 8;     // or 8 times as long as it took it last
constexpr int kRowsPerLook = 8192; // rows stored between looks at the clock

// The workers of a walk of n terms a row on `cpus`, the CPUs the process may
// use: one for each, but one CPU is left to the GUI thread where there are
// four or more and rows are cheap. Rows of a few terms come so fast that,
// with a worker on every CPU, the GUI thread woken to take them waits for a
// slice of one of the workers while the queue fills and they stand idle. The
// CPU left is not lost: between its events the GUI thread computes blocks on
// it (TableWalk::Help), and the engine leaves its workers unpinned for the
// system to spread over the others. Rows of a hundred terms or more come a
// tenth as fast, and a worker more weighs more; so it does on two or three
// CPUs.
int WalkWorkers(std::int32_t n, int cpus) {
  constexpr std::int32_t kCheapRowTerms = 100;
  return cpus >= 4 && n < kCheapRowTerms ? cpus - 1 : cpus;
}

// Running out of memory, with the rows the table kept; the text is written
// without the heap, which has just refused.
EOutOfMemory TableFull(int kept) {
  char text[256];
  std::snprintf(text, sizeof text, uitext::kTableFullFormat, kept);
  return EOutOfMemory(text);
}

} // namespace

TableWalk::TableWalk(TForm *form, SeriesTable &table, TStringGrid &grid)
    : form_(form), table_(table), grid_(grid) {
  timer_.setInterval(kTimerMs);
  connect(&timer_, &QTimer::timeout, this,
          [this] { form_->Handle([this] { Pass(true); }); });
  help_.setInterval(0);
  connect(&help_, &QTimer::timeout, this,
          [this] { form_->Handle([this] { Help(); }); });
}

// The engine goes first: it joins its workers, and with them any call of
// PostPass().
TableWalk::~TableWalk() { engine_.reset(); }

void TableWalk::Start(const WalkRequest &walk, const std::string &separator) {
  if (running_)
    return;
  const std::int32_t n = walk.n;
  const int cpus = UsableCpus();
  const int workers = threads_ > 0 ? threads_ : WalkWorkers(n, cpus);
  helps_ = threads_ == 0 && workers < cpus;
  if (engine_ == nullptr || engineThreads_ != workers) {
    engine_.reset();
    engine_ = std::make_unique<WalkEngine>(workers, [this] { PostPass(); });
    engineThreads_ = workers;
  }
  progress_ = std::make_unique<TaskProgress>(
      form_, progressDelayMs_, uitext::kComputingTable, [this] { Stop(); },
      TaskProgress::Modality::Window, &grid_);
  stored_ = 0;
  rowsShown_ = false;
  engineDone_ = false;
  terms_ = n;
  running_ = true;
  outcome_ = Outcome::Running;
  error_ = nullptr;
  sinceFlush_.start();
  flushEveryMs_ = kFlushMs;
  viewPending_ = false;
  timer_.start();
  roomRefused_ = false;
  engine_->Start(walk, {separator, &table_, table_.Room()}); // opens the table
  MakeRoom();
  if (helps_)
    help_.start();
}

// Room in the table for the rows the engine may have in flight beyond
// those stored, so that its workers, which write rows in place, never wait
// for the GUI thread to map a chunk. A chunk the budget refuses is asked
// for again on the next pass; once the rows have filled the room with a row
// still due, the walk stops there (RoomRanOut).
void TableWalk::MakeRoom() {
  if (engine_->Threads() == 0)
    return; // the rows come to StoreRows, which makes room for them itself
  const std::int64_t want = std::min<std::int64_t>(
      INT_MAX, std::int64_t{stored_} + engine_->RowsInFlightBound());
  try {
    table_.Reserve(static_cast<int>(want));
    roomRefused_ = false;
  } catch (const std::bad_alloc &) {
    roomRefused_ = true;
  }
  engine_->SetRoom(table_.Room());
}

bool TableWalk::RoomRanOut() const {
  return roomRefused_ && stored_ >= table_.Room() && engine_->WaitsForRoom();
}

// Between its events, the GUI thread computes blocks on the CPU the walk
// left it, until none waits for a worker; a pass starts it again. A CPU is
// left only for rows of under a hundred terms, so a block is about 0,5 ms of
// work and never one long row.
void TableWalk::Help() {
  QElapsedTimer own;
  own.start();
  if (!running_ || engineDone_ || !engine_->Help())
    help_.stop();
  passNsSinceFlush_ += own.nsecsElapsed();
}

void TableWalk::Stop() {
  if (!running_)
    return;
  engine_->Cancel();
  Finish(nullptr, true);
}

// From a worker (the engine's ready callback) or the GUI thread: a pass is
// queued to the GUI thread. A post that finds no memory is left to the
// timer.
void TableWalk::PostPass() noexcept {
  try {
    QMetaObject::invokeMethod(
        this, [this] { form_->Handle([this] { Pass(false); }); },
        Qt::QueuedConnection);
  } catch (...) {
  }
}

void TableWalk::Pass(bool onTimer) {
  if (!running_)
    return;
  if (onTimer)
    PaceFlushes();
  std::exception_ptr error;
  try {
    QElapsedTimer own;
    own.start();
    const bool timeUp = StoreRows(QDeadlineTimer(kPassMs));
    passNsSinceFlush_ += own.nsecsElapsed();
    if (!engineDone_) {
      MakeRoom();
      if (RoomRanOut())
        throw std::bad_alloc(); // the rows stored are all there is room for
      ShowRows(false);
      progress_->Update(engine_->Progress(), stored_);
      // Rows left over wait for the next pass, after the events that came
      // meanwhile; otherwise the engine tells when it has more.
      if (timeUp)
        PostPass();
      if (helps_)
        help_.start();
      return;
    }
    error = engine_->Error();
  } catch (...) {
    // Only memory runs out here, storing or showing rows: the walk ends.
    engine_->Cancel();
    error = std::current_exception();
  }
  Finish(error);
}

// Counts the rows the engine's workers have written into the table, or
// stores those it computed itself straight from its slice, until it has
// none or the deadline passes (then true). A row store that cannot grow
// ends the walk in the engine, with std::bad_alloc as its error.
bool TableWalk::StoreRows(const QDeadlineTimer &deadline) {
  const auto store = [this](float firstX, const RowValues *rows,
                            std::size_t count) {
    if (rows == nullptr)
      table_.Commit(stored_ + static_cast<int>(count));
    else
      table_.Put(stored_, firstX, rows, static_cast<int>(count));
    stored_ += static_cast<int>(count); // counted once stored
    rowsTerms_ = terms_;
  };
  while (!engineDone_) {
    const int before = stored_;
    engineDone_ = !engine_->Take(store, kRowsPerLook);
    if (stored_ == before)
      return false;
    if (deadline.hasExpired())
      return !engineDone_;
  }
  return false;
}

// The grid counts the rows stored (row 1 stays while the walk has none) at
// the first rows, now and then, and when the walk ends.
void TableWalk::ShowRows(bool now) {
  // The first rows show at once: the view paints them while the walk goes
  // on, and later flushes repaint only what new rows show, which at the
  // walk's end is mostly nothing.
  const bool firstRows = stored_ > 0 && !rowsShown_;
  if (now || firstRows || sinceFlush_.elapsed() >= flushEveryMs_) {
    grid_.SetRowCount(1 + std::max(stored_, 1));
    QElapsedTimer cost;
    cost.start();
    if (rowsShown_)
      grid_.FlushAddedRows(); // the rows shown stay as they are
    else
      grid_.Flush();
    rowsShown_ = stored_ > 0;
    flushMs_ = cost.elapsed();
    flushEveryMs_ = std::max<qint64>(kFlushMs, kFlushShare * flushMs_);
    sinceFlush_.start();
    passNsSinceFlush_ = 0;
    viewPending_ = true;
  }
}

// On the first timer pass after a flush: the loop's time since then beyond
// the timer's wait and the passes' and the helper's own work (counted in
// nanoseconds: a block takes less than a millisecond) went mostly to the
// view, which repaints what it heard of (a view that measures its rows pays
// for every row there). Flushes are spaced to keep the view's share small.
void TableWalk::PaceFlushes() {
  if (!viewPending_)
    return;
  viewPending_ = false;
  const qint64 view = std::max<qint64>(0, sinceFlush_.elapsed() - kTimerMs -
                                              passNsSinceFlush_ / 1000000);
  flushEveryMs_ = std::max<qint64>(kFlushMs, kFlushShare * (flushMs_ + view));
}

void TableWalk::Finish(std::exception_ptr error, bool cancelled) {
  running_ = false;
  timer_.stop();
  help_.stop();
  // The engine's workers are done writing rows: the room made beyond the
  // rows goes back. (The engine itself holds no rows once a walk has
  // ended: its workers wrote them in place from their own buffers.)
  table_.GiveBackRoom();
  // On a full memory the boundary's reserve goes first: the view and the
  // message both need some.
  bool outOfMemory = Holds<std::bad_alloc>(error);
  if (outOfMemory)
    ReleaseMemoryReserve();
  progress_.reset();
  try {
    ShowRows(true);
  } catch (const std::bad_alloc &) {
    outOfMemory = true; // the view lags; the rows are all stored
  }
  error_ = error;
  outcome_ = outOfMemory        ? Outcome::OutOfMemory
             : error != nullptr ? Outcome::Error
             : cancelled        ? Outcome::Cancelled
                                : Outcome::Completed;
  emit Ended();
  if (outOfMemory)
    throw TableFull(stored_);
  if (error != nullptr)
    std::rethrow_exception(error);
}
