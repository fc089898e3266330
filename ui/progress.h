#pragma once

// Keeps a long walk on the GUI thread responsive: after a delay it shows a
// modal progress dialog with «Отмена», and from then on lets the event loop
// run now and then. KeepGoing() is cheap enough to call every few thousand
// rows; it returns false once the user cancels or the window asks to stop.

#include <QElapsedTimer>
#include <QPointer>

#include <functional>

class QProgressDialog;
class QWidget;

class WalkProgress {
public:
  // beforeEvents runs before every pass of the event loop (the grid tells
  // its view of new rows there).
  WalkProgress(QWidget *window, int delayMs,
               std::function<void()> beforeEvents);
  ~WalkProgress();
  WalkProgress(const WalkProgress &) = delete;
  WalkProgress &operator=(const WalkProgress &) = delete;

  bool KeepGoing(double fraction);
  void RequestStop() { stopped_ = true; }
  bool Stopped() const { return stopped_; }

private:
  QWidget *window_;
  int delayMs_;
  std::function<void()> beforeEvents_;
  QPointer<QProgressDialog> dialog_;
  QElapsedTimer clock_;
  qint64 nextUpdate_ = 0;
  bool stopped_ = false;
};
