// The program's end, as its entry runs it: closing the window during a walk
// stops the walk and ends the message loop at once, the walk's threads go
// with the window, and the process exits cleanly. The case runs in a child
// process (tests/childcase.h), where the window is the only one.

#include "tests/childcase.h"
#include "ui/Unit1.h"
#include "ui/forms/application.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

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
  QElapsedTimer clock;
  qint64 closedAt = -1;
  bool walking = false;
  Application->Initialize();
  Application->CreateForm(Form1);
  // Ten million rows: seconds of work.
  Form1->Edit3->setText("0");
  Form1->Edit1->setText("1");
  Form1->Edit2->setText("0,0000001");
  QTimer::singleShot(100, Form1, [] { Form1->Button1->click(); });
  // The progress dialog is up by then.
  QTimer::singleShot(800, Form1, [&] {
    walking = Form1->Walking();
    closedAt = clock.elapsed();
    Form1->Close();
  });
  clock.start();
  Application->Run();
  const qint64 closing = clock.elapsed() - closedAt;

  EXPECT_TRUE(walking) << "the walk should still run at the close";
  EXPECT_EQ(Form1, nullptr) << "the window is gone";
  EXPECT_LT(closing, 500) << "from the close to the end of the loop, ms";
  EXPECT_EQ(ThreadCount(), threadsBefore) << "threads left behind";
}

const bool registered = RegisterChildCase("ClosingDuringAWalkEndsTheProgram",
                                          ClosingDuringAWalkEndsTheProgram);

TEST(Exit, ClosingDuringAWalkEndsTheProgramCleanly) {
  RunChildCase("ClosingDuringAWalkEndsTheProgram", 60000);
}

} // namespace
