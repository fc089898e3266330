#pragma once

// The window's walk, off the GUI thread and into the table. The walk engine
// (tabulation/walkengine.h) computes the rows on its workers, which write
// them straight into the SeriesTable's store, within room the GUI thread
// maps for them ahead of the rows (a few MB, the engine's rows in flight).
// The GUI thread counts the finished rows in order, in passes of the event
// loop that come when the engine says rows are ready and on a 10 ms timer;
// it raises the grid's row count to match at the first rows and then every
// 40 ms or more, a new count repainting only what the rows added show. A
// pass counts rows for at most about 8 ms and returns to the loop, so the
// window answers all through the walk. Where the walk leaves the GUI thread
// a CPU, the thread computes a block there between its events (about 0,5 ms
// each), while blocks wait for a worker. After a delay the progress dialog
// (ui/progress.*) offers «Отмена». Without worker threads the engine
// computes slices of rows in the passes, and they are stored from there.
//
// Room the budget refuses is asked for again on each pass; a walk that has
// filled its room with a row still due stops there, out of memory.
//
// A row is stored and counted before the grid counts it, so the table
// never shows an empty or half row. Whatever ends a walk early (an error of the
// walk, memory running out, «Отмена», Stop()) keeps the rows stored before it.
// An error is thrown from the pass that meets it, inside the form's boundary,
// once the walk has ended and Ended() has been emitted; running out of memory
// is thrown as an EOutOfMemory that says how many rows the table kept.

#include "tabulation/series.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "tabulation/errors.h"
#include "tabulation/walkrequest.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

class SeriesTable;
class TForm;
class TStringGrid;
class WalkEngine;
class TaskProgress;

class TableWalk : public QObject {
  Q_OBJECT

public:
  // The table and the grid outlive the walk; the grid shows the table.
  TableWalk(TForm *form, SeriesTable &table, TStringGrid &grid);
  ~TableWalk() override;

  // Starts `walk` and returns at once. The table holds at most one row,
  // which the walk's first row replaces. `separator` and the walk's
  // typedStep (h as typed) are for its error messages.
  void Start(const WalkRequest &walk, const std::string &separator);
  bool Running() const { return running_; }
  // How the last walk ended; Running while it goes on, None before any.
  enum class Outcome {
    None,
    Running,
    Completed,
    Cancelled,
    Error,
    OutOfMemory
  };
  Outcome LastOutcome() const { return outcome_; }
  // Whether the last walk's error, which its pass throws after Ended(), is
  // an `Error`.
  template <typename Error> bool LastError() const {
    return Holds<Error>(error_);
  }
  // The n of the walk whose rows the table holds: the last one that stored
  // a row.
  std::int32_t RowsTerms() const { return rowsTerms_; }
  // The n of the last walk started, whether or not it stored a row.
  std::int32_t Terms() const { return terms_; }
  // Ends the walk in flight now, keeping the rows stored; throws nothing of
  // the walk's, only the EOutOfMemory of a view that found no memory to show
  // them (call it inside the form's boundary).
  void Stop();

  // Worker threads for the walks started from now on; 0 (the default) for
  // one on each CPU the process may use, less one for the GUI thread where
  // there are four or more and rows have fewer than 100 terms.
  void SetThreads(int threads) { threads_ = threads; }
  // How long a walk runs before its progress dialog shows.
  void SetProgressDelay(int ms) { progressDelayMs_ = ms; }

signals:
  // The walk has ended, whatever ended it.
  void Ended();

private:
  void PostPass() noexcept;
  void Pass(bool onTimer);
  void Help();
  void PaceFlushes();
  bool StoreRows(const QDeadlineTimer &deadline);
  void MakeRoom();
  bool RoomRanOut() const;
  void ShowRows(bool now);
  void Finish(std::exception_ptr error, bool cancelled = false);

  TForm *form_;
  SeriesTable &table_;
  TStringGrid &grid_;
  int threads_ = 0;
  int progressDelayMs_ = 500;
  std::int32_t terms_ = 0, rowsTerms_ = 0; // the n walking, and the table's
  int engineThreads_ = -1;                 // the workers the engine has
  std::unique_ptr<WalkEngine> engine_;
  std::unique_ptr<TaskProgress> progress_;
  QTimer timer_;
  QTimer help_;        // the GUI thread computes a block between events
  bool helps_ = false; // this walk left the GUI thread a CPU
  QElapsedTimer sinceFlush_;
  qint64 flushEveryMs_ = 0;
  qint64 flushMs_ = 0;          // the last flush's own time
  qint64 passNsSinceFlush_ = 0; // the passes' and help's time since it
  bool viewPending_ = false;    // its repaint not yet measured
  int stored_ = 0;              // rows of this walk in the table
  bool rowsShown_ = false;      // the grid has been told of some of them
  bool running_ = false;
  Outcome outcome_ = Outcome::None;
  std::exception_ptr error_; // what ended the last walk, if anything
  bool engineDone_ = false;  // the engine has given its last rows
  bool roomRefused_ = false; // the budget refused the table more room
};
