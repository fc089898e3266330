/*
 * Answers modal dialogs from timers, which still fire in the event loop a dialog runs while the
 * code that opened it is blocked. Poll looks for the active modal widget every 10 ms, and the flag
 * set by Expecting decides whether a message box is recorded or fails the test. AnswerFileDialog
 * must be called before the dialog is opened.
 */
#include "tests/support/dialogwatch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>

DialogWatch::DialogWatch() {
  QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
  timer_.start(10);
}

DialogWatch::~DialogWatch() { timer_.stop(); }

std::vector<SeenBox>
DialogWatch::Expecting(const std::function<void()> &action) {
  seen_.clear();
  expecting_ = true;
  action();
  expecting_ = false;
  return seen_;
}

void DialogWatch::Poll() {
  QWidget *modal = QApplication::activeModalWidget();
  if (modal == nullptr)
    return;
  if (auto *box = qobject_cast<QMessageBox *>(modal)) {
    if (expecting_)
      seen_.push_back({box->text(), box->parentWidget(), box->textFormat()});
    else
      ADD_FAILURE() << "unexpected message box: " << box->text().toStdString();
    box->done(QMessageBox::Ok);
    return;
  }
  // A QPointer turns null once its dialog is destroyed, so a new dialog at the same address is not
  // taken for a handled one.
  for (const auto &done : handled_)
    if (done == modal)
      return;
  // Recorded before the callback, which may run the event loop and so enter Poll again.
  handled_.emplace_back(modal);
  if (onDialog_)
    onDialog_(modal);
}

void AnswerFileDialog(const QString &filter, const QString &name,
                      const std::function<void(QFileDialog &)> &look) {
  QTimer::singleShot(0, [filter, name, look] {
    auto *dialog =
        qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      ADD_FAILURE() << "no file dialog came up";
      return;
    }
    look(*dialog);
    // The kind picked as a user picks it, in the list.
    auto *kinds = dialog->findChild<QComboBox *>("fileTypeCombo");
    auto *fileName = dialog->findChild<QLineEdit *>("fileNameEdit");
    const int kind = kinds != nullptr ? kinds->findText(filter) : -1;
    if (kind < 0 || fileName == nullptr) {
      ADD_FAILURE() << "no kind " << filter.toStdString() << " to pick";
      dialog->reject();
      return;
    }
    kinds->setCurrentIndex(kind);
    // setCurrentIndex does not emit the signals of a user's pick, so they are sent by hand.
    emit kinds->activated(kind);
    emit kinds->textActivated(filter);
    fileName->setText(name); // as typed
    // accept is protected in QFileDialog; the call through the base class still reaches its
    // override.
    static_cast<QDialog *>(dialog)->accept();
  });
}
