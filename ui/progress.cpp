#include "ui/progress.h"

#include "ui/uitexts.h"

#include "ui/forms/form.h"

#include <QProgressBar>
#include <QProgressDialog>

#include <algorithm>

namespace {
constexpr int kSteps = 1000;
constexpr qint64 kBarEveryMs = 100;
} // namespace

TaskProgress::TaskProgress(TForm *form, int delayMs, const char *label,
                           std::function<void()> onCancel)
    : form_(form), delayMs_(delayMs), label_(label),
      onCancel_(std::move(onCancel)) {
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
    dialog_->hide();
    dialog_->deleteLater();
  } catch (...) {
  }
}

void TaskProgress::Update(double fraction) {
  const qint64 now = clock_.elapsed();
  if (!dialog_ && now >= delayMs_)
    Show();
  // The bar itself, and only now and then: the dialog's setValue would run
  // the event loop when the dialog is modal, and each change repaints.
  if (bar_ != nullptr && now >= nextBar_) {
    bar_->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * kSteps));
    nextBar_ = now + kBarEveryMs;
  }
}

void TaskProgress::ShowNow() {
  if (!dialog_)
    Show();
}

void TaskProgress::Show() {
  dialog_ = new QProgressDialog(form_);
  dialog_->setWindowTitle(form_->windowTitle());
  dialog_->setLabelText(QString::fromUtf8(label_));
  dialog_->setCancelButtonText(uitext::kCancel);
  bar_ = new QProgressBar(dialog_);
  bar_->setRange(0, kSteps);
  dialog_->setBar(bar_);
  dialog_->setWindowModality(Qt::WindowModal);
  dialog_->setAutoReset(false);
  dialog_->setAutoClose(false);
  // Copies: the handler may end the walk and with it this object.
  QObject::connect(
      dialog_, &QProgressDialog::canceled, form_,
      [form = form_, onCancel = onCancel_] { form->Handle(onCancel); });
  dialog_->show();
}
