#pragma once

// The progress of a long task that runs while the event loop goes on (a
// walk, a save): once the task has taken longer than a delay, a
// window-modal dialog shows what it does and the share done, and offers
// «Отмена». Update() is cheap and never runs the event loop itself; a click
// on «Отмена» (or Esc, or the dialog's close button) calls onCancel inside
// the form's boundary.

#include <QElapsedTimer>
#include <QPointer>

#include <functional>

class QProgressBar;
class QProgressDialog;
class TForm;

class TaskProgress {
public:
  // `label`, UTF-8, says what the task does.
  TaskProgress(TForm *form, int delayMs, const char *label,
               std::function<void()> onCancel);
  ~TaskProgress();
  TaskProgress(const TaskProgress &) = delete;
  TaskProgress &operator=(const TaskProgress &) = delete;

  // The share of the task done, 0 to 1.
  void Update(double fraction);
  // The dialog now, whatever the delay.
  void ShowNow();

private:
  void Show();

  TForm *form_;
  int delayMs_;
  const char *label_;
  std::function<void()> onCancel_;
  QPointer<QProgressDialog> dialog_;
  QProgressBar *bar_ = nullptr; // the dialog's, set without running events
  QElapsedTimer clock_;
  qint64 nextBar_ = 0;
};
