// The program's end, as its entry runs it: closing the window during a walk
// stops the walk and ends the message loop, the walk's threads go
// with the window, and the process exits cleanly. The case runs in a child
// process (tests/childcase.h), where the window is the only one.

#include "tests/support/childcase.h"
#include "tests/support/guimain.h"
#include "ui/Unit1.h"
#include "ui/forms/application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

const char *const kSuiteLocale = "ru_RU.UTF-8";

namespace {

// The process's threads but those of Qt's own pool, which paints images on
// them and lets them go idle for a while.
int ThreadCount() {
  int count = 0;
  const QDir tasks("/proc/self/task");
  for (const QString &task :
       tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile name(tasks.filePath(task + "/comm"));
    if (name.open(QIODevice::ReadOnly) &&
        !name.readAll().startsWith("Thread (pooled)"))
      ++count;
  }
  return count;
}

void ClosingDuringAWalkEndsTheProgram() {
  const int threadsBefore = ThreadCount();
  bool walking = false, closed = false;
  Application->Initialize();
  Application->CreateForm(Form1);
  // Rows of 2^31 - 1 terms: the walk cannot end by itself for many seconds
  // on any machine, so the close meets it running.
  Form1->Edit3->setText("0");
  Form1->Edit1->setText("1");
  Form1->Edit2->setText("0,1");
  Form1->Edit4->setText("2147483647");
  Form1->SetProgressDelay(0);
  QTimer::singleShot(0, Form1, [] { Form1->Button1->click(); });
  // Closed once the progress dialog is up, as a user would close it.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget() == nullptr)
      return;
    poll.stop();
    walking = Form1->Walking();
    closed = true;
    Form1->Close();
  });
  poll.start(5);
  Application->Run();

  EXPECT_TRUE(closed) << "the loop ended before the close";
  EXPECT_TRUE(walking) << "the walk should still run at the close";
  EXPECT_EQ(Form1, nullptr) << "the window is gone";
  EXPECT_EQ(ThreadCount(), threadsBefore) << "threads left behind";
}

const bool registered = RegisterChildCase("ClosingDuringAWalkEndsTheProgram",
                                          ClosingDuringAWalkEndsTheProgram);

TEST(Exit, ClosingDuringAWalkEndsTheProgramCleanly) {
  RunChildCase("ClosingDuringAWalkEndsTheProgram");
}

} // namespace
