#pragma once

// The table's lines made off the GUI thread: a save's file, a copy's text.
// Start() hands the work to a thread of its own and returns at once; the
// GUI thread looks in on it on a timer, and after a delay the progress
// dialog (progress.h) shows the lines taken and offers «Отмена»; it is not
// modal, so the window answers meanwhile, and stands over `progressOver`
// (the table). A cancel, like a failure, leaves nothing behind: a file
// appears whole or not at all, a copy's text reaches the clipboard whole or
// not.
//
// The work reads the table's rows while the event loop goes on, so the
// window keeps them as they are until Ended(): no walk starts meanwhile. A
// thread that cannot start costs the window's answers, never the lines: the
// work then runs on the GUI thread. A failure is thrown from the pass that
// finds the task ended, inside the form's boundary, once Ended() has been
// emitted.

#include "parallel/sizedthread.h"
#include "table/linebatches.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>

class QWidget;
class TForm;
class TaskProgress;

class LinesTask : public QObject {
  Q_OBJECT

public:
  // `title`, UTF-8, says in a few words what the task does: the progress
  // dialog's title.
  LinesTask(TForm *form, const char *title, QWidget *progressOver = nullptr);
  // A task in flight is stopped, and what it made goes.
  ~LinesTask() override;

  // Makes `lines` lines: returns false when `stop` was requested first,
  // and tells `taken` how many it has taken so far (a header line first,
  // when there is one).
  using Work =
      std::function<bool(std::stop_token stop, const LinesTaken &taken)>;
  // Starts the work of `lines` lines, `rows` of them the table's rows (the
  // rest a header), and returns at once; one task at a time. The progress
  // counts rows, as the line under «Выход» does.
  void Start(std::int64_t lines, std::int64_t rows, Work work);
  bool Running() const { return outcome_ == Outcome::Running; }
  // Stops the task in flight: Ended() follows.
  void Cancel();
  // The progress dialog now, whatever the delay: when the window waits for
  // the task.
  void ShowProgress();
  // How long a task runs before its progress dialog shows.
  void SetProgressDelay(int ms) { progressDelayMs_ = ms; }

  enum class Outcome { None, Running, Done, Cancelled, Failed };
  Outcome LastOutcome() const { return outcome_; }

  // For tests: called on the working thread before each batch of lines is
  // taken, with the lines taken so far, so a test can hold the task where
  // it wants it.
  void SetLineHook(std::function<void(std::int64_t lines)> hook) {
    lineHook_ = std::move(hook);
  }

signals:
  // The task has ended, whatever ended it.
  void Ended();

private:
  void Run(std::stop_token stop) noexcept;
  void PostPass() noexcept;
  void Pass();
  void Finish();

  TForm *form_;
  const char *title_;
  QWidget *progressOver_;
  int progressDelayMs_ = 500;
  Work work_;
  std::int64_t lineCount_ = 0;
  std::int64_t rowCount_ = 0;
  std::function<void(std::int64_t)> lineHook_;
  std::unique_ptr<TaskProgress> progress_;
  QTimer timer_;
  std::stop_source stop_;
  std::atomic<std::int64_t> taken_{0}; // lines handed over so far
  std::atomic<bool> done_{false};      // the thread has ended its work
  bool stopped_ = false;               // set by the thread before done_
  std::exception_ptr error_;           // likewise
  Outcome outcome_ = Outcome::None;
  SizedThread thread_; // last: goes first, joining the worker
};
