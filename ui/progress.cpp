#include "ui/progress.h"

#include "ui/uitexts.h"

#include "ui/forms/form.h"

#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QProgressDialog>

#include <algorithm>
#include <cmath>

namespace {

// Brings a minimised dialog straight back: some window managers give every
// dialog a minimise button whatever its hints, and a modal one minimised
// would leave the window blocked with nothing in sight.
class StayInSight : public QObject {
public:
  using QObject::QObject;

  bool eventFilter(QObject *watched, QEvent *event) override {
    auto *dialog = qobject_cast<QWidget *>(watched);
    if (event->type() == QEvent::WindowStateChange && dialog != nullptr &&
        dialog->isMinimized())
      QMetaObject::invokeMethod(
          dialog,
          [dialog] {
            dialog->showNormal();
            dialog->raise();
            dialog->activateWindow();
          },
          Qt::QueuedConnection);
    return false;
  }
};

constexpr int kSteps = 10000;
constexpr qint64 kBarEveryMs = 100;
constexpr qint64 kTimeLeftEveryMs = 1000;
// The rate is known after a second, or sooner once a twentieth is done.
constexpr qint64 kRateKnownAfterMs = 1000;
constexpr double kRateKnownAfterShare = 0.05;
// Wide enough for the title and for "Строк: 12 345 678 из 12 345 679"
// without the dialog growing as the counts do.
constexpr int kDialogWidth = 320;
} // namespace

QString PercentText(double fraction) {
  const double percent = std::clamp(fraction, 0.0, 1.0) * 100;
  // Cut, not rounded: 99,99 % done is not 100 %.
  const int decimals = percent < 1 ? 2 : 1;
  const double scale = decimals == 2 ? 100 : 10;
  return QString::fromUtf8(uitext::kProgressPercent)
      .arg(QLocale().toString(std::floor(percent * scale) / scale, 'f',
                              decimals));
}

QString TimeLeftText(qint64 elapsedMs, double fraction) {
  if (!(fraction > 0) ||
      (elapsedMs < kRateKnownAfterMs && fraction < kRateKnownAfterShare))
    return QString::fromUtf8(uitext::kTimeLeftUnknown);
  const double left =
      double(elapsedMs) / 1000 * (1 - std::min(fraction, 1.0)) / fraction;
  const auto seconds = static_cast<qint64>(std::ceil(left));
  if (seconds < 60)
    return QString::fromUtf8(uitext::kTimeLeftSeconds)
        .arg(std::max<qint64>(seconds, 1));
  if (seconds < 600) {
    const qint64 tens = (seconds + 5) / 10; // to ten seconds
    return tens % 6 == 0
               ? QString::fromUtf8(uitext::kTimeLeftMinutes).arg(tens / 6)
               : QString::fromUtf8(uitext::kTimeLeftMinutesSeconds)
                     .arg(tens / 6)
                     .arg(tens % 6 * 10);
  }
  const qint64 minutes = (seconds + 30) / 60;
  if (minutes < 60)
    return QString::fromUtf8(uitext::kTimeLeftMinutes).arg(minutes);
  return QString::fromUtf8(uitext::kTimeLeftHours)
      .arg(minutes / 60)
      .arg(minutes % 60);
}

TaskProgress::TaskProgress(TForm *form, int delayMs, const char *title,
                           std::function<void()> onCancel, Modality modality,
                           QWidget *over)
    : form_(form), delayMs_(delayMs), title_(title),
      onCancel_(std::move(onCancel)), modality_(modality), over_(over) {
  clock_.start();
}

TaskProgress::~TaskProgress() {
  if (!dialog_)
    return;
  // Later, not now: the dialog may be the sender of the signal whose
  // handler ends the task. Where even that finds no memory, the hidden
  // dialog stays with the window until it closes.
  try {
    QObject::disconnect(dialog_, nullptr, form_, nullptr);
    // The activation goes back to the window, where a window manager would
    // give it to nobody.
    const bool active = dialog_->isActiveWindow();
    dialog_->hide();
    if (active && form_->isVisible())
      form_->activateWindow();
    dialog_->deleteLater();
  } catch (...) {
  }
}

void TaskProgress::Update(double fraction, std::int64_t rows,
                          std::int64_t ofRows) {
  const qint64 now = clock_.elapsed();
  rows_ = rows;
  ofRows_ = ofRows;
  if (!dialog_ && now >= delayMs_)
    Show();
  // The bar and the label themselves, and only now and then: the dialog's
  // setValue would run the event loop when the dialog is modal, and each
  // change repaints.
  if (bar_ != nullptr && now >= nextBar_) {
    const double done = std::clamp(fraction, 0.0, 1.0);
    bar_->setValue(static_cast<int>(done * kSteps));
    bar_->setFormat(PercentText(done));
    label_->setText(Label(done, rows, ofRows));
    nextBar_ = now + kBarEveryMs;
  }
}

QString TaskProgress::Label(double fraction, std::int64_t rows,
                            std::int64_t ofRows) {
  const qint64 now = clock_.elapsed();
  // Until the rate is known the time is asked at every update, then once
  // a second, so that it neither waits a second to appear nor flickers.
  if (timeLeft_.isEmpty() || now >= nextTimeLeft_ ||
      timeLeft_ == QString::fromUtf8(uitext::kTimeLeftUnknown)) {
    timeLeft_ = TimeLeftText(now, fraction);
    nextTimeLeft_ = now + kTimeLeftEveryMs;
  }
  const QLocale locale;
  QString count;
  if (rows >= 0 && ofRows >= 0)
    count = QString::fromUtf8(uitext::kProgressRowsOf)
                .arg(locale.toString(qlonglong(rows)),
                     locale.toString(qlonglong(ofRows)));
  else if (rows >= 0)
    count = QString::fromUtf8(uitext::kProgressRows)
                .arg(locale.toString(qlonglong(rows)));
  return count.isEmpty() ? timeLeft_ : count + '\n' + timeLeft_;
}

void TaskProgress::ShowNow() {
  if (!dialog_)
    Show();
  // A dialog that is not modal may be behind the window by now.
  dialog_->raise();
  dialog_->activateWindow();
}

void TaskProgress::Show() {
  dialog_ = new QProgressDialog(form_);
  // The task's own words: the window's long title would be cut.
  dialog_->setWindowTitle(QString::fromUtf8(title_));
  // Nothing to minimise or maximise: a title, and the close button, which
  // cancels like «Отмена». Window managers that pass over these hints
  // still maximise only what can be resized: the dialog keeps its size.
  dialog_->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  dialog_->installEventFilter(new StayInSight(dialog_));
  label_ = new QLabel(dialog_);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  dialog_->setLabel(label_);
  // Sized for the lines it will show.
  label_->setText(Label(0, rows_, ofRows_));
  dialog_->setCancelButtonText(uitext::kCancel);
  bar_ = new QProgressBar(dialog_);
  bar_->setRange(0, kSteps);
  bar_->setFormat(PercentText(0));
  dialog_->setBar(bar_);
  dialog_->setWindowModality(modality_ == Modality::Window ? Qt::WindowModal
                                                           : Qt::NonModal);
  dialog_->setAutoReset(false);
  dialog_->setAutoClose(false);
  dialog_->setMinimumWidth(kDialogWidth);
  // Copies: the handler may end the walk and with it this object.
  QObject::connect(
      dialog_, &QProgressDialog::canceled, form_,
      [form = form_, onCancel = onCancel_] { form->Handle(onCancel); });
  dialog_->adjustSize();
  dialog_->setFixedSize(dialog_->size());
  if (over_) {
    // Over the widget and not left of it, clear of what the window still
    // offers there.
    const QRect over(over_->mapToGlobal(QPoint(0, 0)), over_->size());
    dialog_->move(
        std::max(over.center().x() - dialog_->width() / 2, over.left()),
        over.center().y() - dialog_->height() / 2);
  }
  dialog_->show();
}
