#pragma once

// The progress of a walk that runs while the event loop goes on: once the
// walk has taken longer than a delay, a window-modal dialog shows the share
// done and offers «Отмена». Update() is cheap and never runs the event loop
// itself; a click on «Отмена» (or Esc, or the dialog's close button) calls
// onCancel inside the form's boundary.

#include <QElapsedTimer>
#include <QPointer>

#include <functional>

class QProgressBar;
class QProgressDialog;
class TForm;

class WalkProgress {
public:
  WalkProgress(TForm *form, int delayMs, std::function<void()> onCancel);
  ~WalkProgress();
  WalkProgress(const WalkProgress &) = delete;
  WalkProgress &operator=(const WalkProgress &) = delete;

  // The share of the walk done, 0 to 1.
  void Update(double fraction);

private:
  void Show();

  TForm *form_;
  int delayMs_;
  std::function<void()> onCancel_;
  QPointer<QProgressDialog> dialog_;
  QProgressBar *bar_ = nullptr; // the dialog's, set without running events
  QElapsedTimer clock_;
  qint64 nextBar_ = 0;
};
