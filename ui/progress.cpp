#include "ui/progress.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>

namespace {
constexpr int kSteps = 1000;
constexpr qint64 kMinIntervalMs = 50;
} // namespace

WalkProgress::WalkProgress(QWidget *window, int delayMs,
                           std::function<void()> beforeEvents)
    : window_(window), delayMs_(delayMs),
      beforeEvents_(std::move(beforeEvents)) {
  clock_.start();
  nextUpdate_ = delayMs_;
}

WalkProgress::~WalkProgress() { delete dialog_; }

bool WalkProgress::KeepGoing(double fraction) {
  if (stopped_)
    return false;
  const qint64 now = clock_.elapsed();
  if (now < nextUpdate_)
    return true;

  if (!dialog_) {
    dialog_ = new QProgressDialog(window_);
    dialog_->setWindowTitle(window_->windowTitle());
    dialog_->setLabelText("Вычисление таблицы…");
    dialog_->setCancelButtonText("Отмена");
    dialog_->setRange(0, kSteps);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(0);
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    dialog_->show();
  }
  beforeEvents_();
  dialog_->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * kSteps));
  QCoreApplication::processEvents();
  // The pass over the events costs more as the table grows (the view
  // measures its rows): keep it to a small share of the time.
  const qint64 spent = clock_.elapsed() - now;
  nextUpdate_ = clock_.elapsed() + std::max(kMinIntervalMs, 10 * spent);
  if (!dialog_ || dialog_->wasCanceled())
    stopped_ = true;
  return !stopped_;
}
