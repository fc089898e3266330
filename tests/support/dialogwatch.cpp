#include "tests/support/dialogwatch.h"

#include <gtest/gtest.h>

#include <QApplication>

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
  for (const auto &done : handled_)
    if (done == modal)
      return;
  handled_.emplace_back(modal);
  if (onDialog_)
    onDialog_(modal);
}
