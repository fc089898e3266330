// The window tests run offscreen, in the program's own application object,
// made before any test.

#include "tests/gui_fixture.h"

#include <gtest/gtest.h>

#include "ui/application.h"

#include <cstdlib>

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
      seen_.push_back({box->text(), box->parentWidget()});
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

int main(int argc, char **argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The regional settings the suite is written for; Qt reads them from the
  // environment.
  setenv("LC_ALL", TEST_LOCALE, 1);
  TApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
