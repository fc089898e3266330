#pragma once

// The window's save, off the GUI thread. Start() hands the table's lines to
// a thread of its own, which writes them with SaveTableFile (tablefile.h),
// and returns at once; the GUI thread looks in on it on a timer, and after a
// delay the progress dialog (progress.h) shows the lines written and offers
// «Отмена»; it is not modal, so the window answers meanwhile, and stands
// over `progressOver` (the table). The file appears whole or not at all: a
// cancel, like a failure, leaves an existing file as it was and no partial
// file behind.
//
// The lines are read on that thread while the event loop goes on, so the
// window keeps the grid's cells as they are until Ended(): no walk starts
// meanwhile. A thread that cannot start costs the window's answers, never
// the file: the lines are then written on the GUI thread. A failure is
// thrown from the pass that finds the save ended, inside the form's
// boundary, once Ended() has been emitted.

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

class GridLines;
class QWidget;
class TForm;
class TaskProgress;

class TableSave : public QObject {
  Q_OBJECT

public:
  explicit TableSave(TForm *form, QWidget *progressOver = nullptr);
  // A save in flight is stopped and its file not written.
  ~TableSave() override;

  // Starts writing `lines` into `fileName`, numbers with
  // `decimalSeparator`, and returns at once; one save at a time.
  void Start(const QString &fileName, const QString &decimalSeparator,
             std::unique_ptr<GridLines> lines);
  bool Running() const { return outcome_ == Outcome::Running; }
  // Stops the save in flight: its file is not written. Ended() follows.
  void Cancel();
  // The progress dialog now, whatever the delay: when the window waits for
  // the save.
  void ShowProgress();
  // How long a save runs before its progress dialog shows.
  void SetProgressDelay(int ms) { progressDelayMs_ = ms; }

  enum class Outcome { None, Running, Written, Cancelled, Failed };
  Outcome LastOutcome() const { return outcome_; }
  // The file of the last save.
  const QString &FileName() const { return fileName_; }

  // For tests: called on the writing thread before each line, with its
  // index, so a test can hold the save where it wants it.
  void SetLineHook(std::function<void(qsizetype line)> hook) {
    lineHook_ = std::move(hook);
  }

signals:
  // The save has ended, whatever ended it.
  void Ended();

private:
  void Write(std::stop_token stop) noexcept;
  void PostPass() noexcept;
  void Pass();
  void Finish();

  TForm *form_;
  QWidget *progressOver_;
  int progressDelayMs_ = 500;
  QString fileName_, separator_;
  std::unique_ptr<GridLines> lines_;
  qsizetype lineCount_ = 0;
  std::function<void(qsizetype)> lineHook_;
  std::unique_ptr<TaskProgress> progress_;
  QTimer timer_;
  std::stop_source stop_;
  std::atomic<qsizetype> written_{0}; // lines handed to the file
  std::atomic<bool> done_{false};     // the thread has ended its work
  bool stopped_ = false;              // set by the thread before done_
  std::exception_ptr error_;          // likewise
  Outcome outcome_ = Outcome::None;
  std::jthread thread_; // last: goes first, joining the writer
};
