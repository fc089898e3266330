#pragma once

// The progress of a long task that runs while the event loop goes on (a
// walk, a save): once the task has taken longer than a delay, a dialog
// titled with the task's own short words shows the rows so far (of how
// many, where that is known), the time left once the rate is known, and the
// share done, which moves from the first rows on (PercentText), and offers
// «Отмена». It has no minimise or maximise button. Update() is cheap and
// never runs the event loop itself; a click on «Отмена» (or Esc, or the
// dialog's close button) calls onCancel inside the form's boundary.
//
// A walk's dialog is window-modal: the window waits for its rows. A save's
// is not: the window answers meanwhile, and the dialog stands over the
// widget it is given (the table), clear of the window's fields and
// buttons.

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QProgressDialog;
class QWidget;
class TForm;

class TaskProgress {
public:
  enum class Modality { Window, None };

  // `title`, UTF-8, says what the task does in a few words. The dialog
  // stands over `over` (the form's middle when null).
  TaskProgress(TForm *form, int delayMs, const char *title,
               std::function<void()> onCancel,
               Modality modality = Modality::Window, QWidget *over = nullptr);
  ~TaskProgress();
  TaskProgress(const TaskProgress &) = delete;
  TaskProgress &operator=(const TaskProgress &) = delete;

  // The share of the task done, 0 to 1, and the rows done so far of
  // `ofRows`; a count below 0 is not shown.
  void Update(double fraction, std::int64_t rows = -1,
              std::int64_t ofRows = -1);
  // The dialog now, whatever the delay.
  void ShowNow();

private:
  void Show();
  QString Label(double fraction, std::int64_t rows, std::int64_t ofRows);

  TForm *form_;
  int delayMs_;
  const char *title_;
  std::function<void()> onCancel_;
  Modality modality_;
  QPointer<QWidget> over_;
  QPointer<QProgressDialog> dialog_;
  QProgressBar *bar_ = nullptr; // the dialog's, set without running events
  QLabel *label_ = nullptr;     // likewise
  QElapsedTimer clock_;
  qint64 nextBar_ = 0;
  qint64 nextTimeLeft_ = 0;
  std::int64_t rows_ = -1, ofRows_ = -1; // as the last Update() gave them
  QString timeLeft_; // the line shown, renewed once a second
};

// The share done as the dialog's bar writes it, in the regional separator:
// a tenth of a percent, a hundredth below 1 %, so that a walk of hours
// moves within its first seconds.
QString PercentText(double fraction);

// The time a task has left after `elapsedMs` with `fraction` done, at the
// rate so far, as the dialog says it; the rate is known a second into the
// task or once a twentieth of it is done, with some of it done, and until
// then the line says so.
QString TimeLeftText(qint64 elapsedMs, double fraction);
