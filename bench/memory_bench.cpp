// What a click costs in memory as a user sees it: resident memory of a
// fresh process, everything the click leaves behind counted. For each walk
// this program runs itself again as a child, which starts the program's own
// application object and window (offscreen), clicks the default walk, then
// the big one, then the default one again, and reads VmRSS and VmHWM from
// /proc/self/status around the big click. Goals, per data row of the big
// click, its peak and what it keeps:
//   a million rows (a = 0, b = 1, h = 0,000001, n = 10): at most 10 bytes;
//   the longest walk (a = -2, b = 3, h = 5,9604652e-8, n = 10, 50 331 648
//     rows, ended by «x перестаёт расти»): at most 9 bytes;
// and the default walk after the longest comes back to within 16 MB of the
// level before it.

#include "bench/procstatus.h"
#include "ui/Unit1.h"
#include "ui/forms/application.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

struct Walk {
  const char *name, *a, *b, *h, *n;
  double bytesPerRowGoal;
};
constexpr Walk kWalks[] = {
    {"million_rows", "0", "1", "0,000001", "10", 10},
    {"longest_walk", "-2", "3", "5,9604652e-8", "10", 9},
};
constexpr double kReplacedGoalMB = 16;

void Click(TForm1 &window, const char *a, const char *b, const char *h,
           const char *n) {
  window.Edit3->setText(a);
  window.Edit1->setText(b);
  window.Edit2->setText(h);
  window.Edit4->setText(n);
  QEventLoop loop;
  QObject::connect(&window, &TForm1::WalkEnded, &loop, &QEventLoop::quit);
  window.Button1->click();
  if (window.Walking())
    loop.exec();
  QTest::qWait(50); // the repaint, and whatever the walk's end left to do
}

// The child: prints "rows peak kept replaced" in bytes.
int Child(const Walk &walk, int argc, char **argv) {
  TApplication application(argc, argv);
  Application->Initialize();
  TForm1 *window = nullptr;
  Application->CreateForm(window);
  window->show();
  // The box of a walk's error is closed as a user would.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [] {
    if (auto *box =
            qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
      box->done(QMessageBox::Ok);
  });
  answer.start(20);
  QTest::qWait(50);
  Click(*window, "0,1", "1,0", "0,1", "10");

  std::ofstream("/proc/self/clear_refs") << "5"; // VmHWM from here
  const double before = StatusBytes("VmRSS:");
  Click(*window, walk.a, walk.b, walk.h, walk.n);
  const double peak = StatusBytes("VmHWM:") - before;
  const double kept = StatusBytes("VmRSS:") - before;
  const int rows = window->StringGrid1->RowCount() - 1;
  Click(*window, "0,1", "1,0", "0,1", "10");
  const double replaced = StatusBytes("VmRSS:") - before;
  std::printf("%d %.0f %.0f %.0f\n", rows, peak, kept, replaced);
  delete window;
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("LC_ALL", "ru_RU.UTF-8", 1);
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
    for (const Walk &walk : kWalks)
      if (std::strcmp(argv[2], walk.name) == 0)
        return Child(walk, argc, argv);
    return 2;
  }
  QCoreApplication application(argc, argv);
  std::printf("memory of one click in a fresh process (bytes per data row)\n");
  bool met = true;
  for (const Walk &walk : kWalks) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--child", walk.name});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
      std::printf("  %-14s the child failed\n", walk.name);
      met = false;
      continue;
    }
    int rows = 0;
    double peak = 0, kept = 0, replaced = 0;
    if (std::sscanf(child.readAllStandardOutput().constData(), "%d %lf %lf %lf",
                    &rows, &peak, &kept, &replaced) != 4 ||
        rows <= 0) {
      std::printf("  %-14s no figures\n", walk.name);
      met = false;
      continue;
    }
    std::printf("  %-14s %9d rows  peak %5.2f  kept %5.2f  (goal: at most "
                "%.0f)   replaced by 10 rows: %+.1f MB (goal: within %.0f)\n",
                walk.name, rows, peak / rows, kept / rows, walk.bytesPerRowGoal,
                replaced / 1e6, kReplacedGoalMB);
    met = met && peak / rows <= walk.bytesPerRowGoal &&
          kept / rows <= walk.bytesPerRowGoal &&
          replaced / 1e6 <= kReplacedGoalMB;
  }
  std::printf("%s\n", met ? "goals met" : "goals missed");
  return 0;
}
