// What the window needs beside its rows: the figures behind the memory
// budget's headroom and its reserve for late actions (ui/forms/memorybudget.h),
// and behind the stacks of the program's threads (parallel/sizedthread.h).
//
// Each late action runs at its worst in a fresh child process (the program's
// own application object and window, offscreen, on a 1920 x 1080 screen, at
// scale 1 and 2), after the longest walk has filled the table with
// 50 331 648 rows: the window maximised and repainted, the plot of those
// rows maximised with its n moved to 10000, a save of a million rows, a copy
// of everything refused, a message box, the file dialog. For each it prints
// what the action added at its peak, in address space (VmPeak: a bound from
// above, since the walk's own peak may stand higher, printed as "walk") and
// in resident memory (VmHWM), and what it left behind.
//
// A last child runs all of them and a walk of long rows and one that ends
// in an error, with every thread of the process started through this
// program's pthread_create, which notes each thread's stack; it prints, for
// each kind of thread (by its name and stack size), the most any of them
// touched of its stack (mincore: the pages that became resident).

#include "bench/procstatus.h"
#include "ui/Unit1.h"
#include "ui/forms/application.h"
#include "ui/plot/plotwindow.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

// ---- Every thread's stack, noted as it starts and measured as it ends.

namespace {

struct StackNote {
  char *low = nullptr;
  std::size_t size = 0;
  std::size_t touched = 0;
  pid_t tid = 0;
  char name[16] = {};
  std::atomic<bool> live{false};
};
constexpr int kMostThreads = 8192;
StackNote notes[kMostThreads];
std::atomic<int> noted{0};

// Bytes of [low, low + size) resident now.
std::size_t Touched(char *low, std::size_t size) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  unsigned char pages[1024];
  std::size_t touched = 0;
  for (std::size_t at = 0; at < size;) {
    const std::size_t length = std::min(size - at, sizeof pages * page);
    if (mincore(low + at, length, pages) != 0)
      return touched;
    for (std::size_t i = 0; i < (length + page - 1) / page; ++i)
      touched += (pages[i] & 1) * page;
    at += length;
  }
  return touched;
}

void Finish(void *note) {
  auto &n = *static_cast<StackNote *>(note);
  prctl(PR_GET_NAME, n.name);
  n.touched = std::max(n.touched, Touched(n.low, n.size));
  n.live = false;
}

struct Start {
  void *(*start)(void *);
  void *arg;
};

void *Noted(void *box) {
  const Start start = *static_cast<Start *>(box);
  delete static_cast<Start *>(box);
  StackNote *note = nullptr;
  if (const int i = noted.fetch_add(1); i < kMostThreads) {
    note = &notes[i];
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void *low = nullptr;
      pthread_attr_getstack(&attr, &low, &note->size);
      note->low = static_cast<char *>(low);
      pthread_attr_destroy(&attr);
    }
    note->tid = gettid();
    note->live = true;
  }
  void *result = nullptr;
  pthread_cleanup_push(Finish, note);
  result = start.start(start.arg);
  pthread_cleanup_pop(note != nullptr);
  return result;
}

} // namespace

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attr,
                              void *(*start)(void *), void *arg) {
  using Create =
      int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
  static const auto real =
      reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  auto *box = new Start{start, arg};
  const int error = real(thread, attr, Noted, box);
  if (error != 0)
    delete box;
  return error;
}

namespace {

// ---- The window and its actions.

TForm1 *window = nullptr;
QString folder;

void Wait(QEventLoop &loop, bool running) {
  if (running)
    loop.exec();
  QTest::qWait(100); // the repaint, and whatever the end left to do
}

void Click(const char *a, const char *b, const char *h, const char *n) {
  window->Edit3->setText(a);
  window->Edit1->setText(b);
  window->Edit2->setText(h);
  window->Edit4->setText(n);
  QEventLoop loop;
  QObject::connect(window, &TForm1::WalkEnded, &loop, &QEventLoop::quit);
  window->Button1->click();
  Wait(loop, window->Walking());
}

void SaveRows(int rows) {
  window->StringGrid1->Select({0, 1}, {3, rows});
  const QString file = QDir(folder).filePath("rows.csv");
  window->SetFileNameQuestion([file] { return SaveChoice{file, false}; });
  QEventLoop loop;
  QObject::connect(window, &TForm1::SaveEnded, &loop, &QEventLoop::quit);
  window->Handle([] { window->SaveTable(); });
  Wait(loop, window->Saving());
  QFile::remove(file);
  window->SetFileNameQuestion({});
}

void MaximisedRepaint() {
  window->showMaximized();
  QTest::qWait(200);
  window->repaint();
  QTest::qWait(100);
}

void PlotMaximisedAtManyTerms() {
  window->Handle([] { window->ShowPlot(); });
  auto *plot = static_cast<PlotWindow *>(window->Plot());
  if (plot == nullptr)
    return;
  plot->showMaximized();
  QTest::qWait(300);
  plot->repaint();
  if (auto *terms = plot->findChild<QSpinBox *>()) {
    terms->setValue(10000);
    QTest::qWait(2000); // the rows of the new n, then the redraw
  }
  plot->repaint();
  QTest::qWait(100);
}

void CopyEverything() {
  window->StringGrid1->selectAll();
  QTest::keyClick(window->StringGrid1, Qt::Key_C, Qt::ControlModifier);
  QTest::qWait(100);
}

void FieldMessage() { Click("a", "1", "0,1", "10"); }

void FileDialog() {
  // The dialog is shown, its folder read, and then cancelled.
  QTimer::singleShot(1000, [] {
    if (auto *dialog =
            qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
      dialog->reject();
  });
  window->Handle([] { window->SaveTable(); });
  QTest::qWait(100);
}

struct Action {
  const char *name;
  void (*run)();
};
const Action kActions[] = {
    {"repaint", MaximisedRepaint},       {"plot", PlotMaximisedAtManyTerms},
    {"save", [] { SaveRows(1000000); }}, {"refused_copy", CopyEverything},
    {"message_box", FieldMessage},       {"file_dialog", FileDialog},
};

// The window after the longest walk; message boxes are read and closed as a
// user would.
void Prepare() {
  Application->CreateForm(window);
  window->show();
  auto *answer = new QTimer(window);
  QObject::connect(answer, &QTimer::timeout, [] {
    if (auto *box =
            qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
      box->done(QMessageBox::Ok);
  });
  answer->start(20);
  QTest::qWait(100);
  Click("0,1", "1,0", "0,1", "10");
  Click("-2", "3", "5,9604652e-8", "1");
}

// The child of one action: prints "walk peak-address peak-resident
// kept-address kept-resident" in bytes.
int MeasureAction(const Action &action) {
  Prepare();
  const double size = StatusBytes("VmSize:");
  const double walkPeak = StatusBytes("VmPeak:") - size;
  std::ofstream("/proc/self/clear_refs") << "5"; // VmHWM from here
  const double resident = StatusBytes("VmRSS:");
  action.run();
  std::printf("%.0f %.0f %.0f %.0f %.0f\n", walkPeak,
              StatusBytes("VmPeak:") - size, StatusBytes("VmHWM:") - resident,
              StatusBytes("VmSize:") - size, StatusBytes("VmRSS:") - resident);
  return 0;
}

// The child of the stacks: every action, and walks whose workers sum long
// rows or raise an error; prints "stack NAME SIZE THREADS TOUCHED" for each
// kind of thread.
int MeasureStacks() {
  Prepare();
  Click("-0,5", "0,5", "0,25", "300000"); // long rows
  Click("0", "200", "0,01", "10");        // S overflows part-way
  Click("2e38", "3e38", "1e37", "0");     // Y overflows part-way
  Click("0", "1", "0,000001", "10");      // a million rows
  SaveRows(1000000);
  window->StringGrid1->Select({0, 1}, {3, 1000000});
  QTest::keyClick(window->StringGrid1, Qt::Key_C, Qt::ControlModifier);
  Click("-2", "3", "5,9604652e-8", "1");
  for (const Action &action : kActions)
    action.run();
  QTest::qWait(200);
  std::map<std::pair<std::string, std::size_t>, std::pair<int, std::size_t>>
      kinds;
  const int count = std::min(noted.load(), kMostThreads);
  for (int i = 0; i < count; ++i) {
    StackNote &n = notes[i];
    if (n.live) {
      char path[64];
      std::snprintf(path, sizeof path, "/proc/self/task/%d/comm", n.tid);
      std::ifstream(path).getline(n.name, sizeof n.name);
      n.touched = Touched(n.low, n.size);
    }
    auto &[threads, touched] = kinds[{n.name, n.size}];
    ++threads;
    touched = std::max(touched, n.touched);
  }
  for (const auto &[kind, seen] : kinds)
    std::printf("stack %s|%zu|%d|%zu\n", kind.first.c_str(), kind.second,
                seen.first, seen.second);
  return 0;
}

int Child(const char *name, int argc, char **argv) {
  TApplication application(argc, argv);
  Application->Initialize();
  QTemporaryDir files;
  folder = files.path();
  int status = 2;
  if (std::strcmp(name, "stacks") == 0)
    status = MeasureStacks();
  for (const Action &action : kActions)
    if (std::strcmp(name, action.name) == 0)
      status = MeasureAction(action);
  delete window;
  return status;
}

// ---- The parent: a child for each action and scale, one for the stacks.

QByteArray RunChild(const char *name, const char *scale,
                    const QString &screen) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_SCALE_FACTOR", scale);
  env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + screen);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), {"--child", name});
  if (!child.waitForFinished(300000) || child.exitCode() != 0)
    return {};
  return child.readAllStandardOutput();
}

double MB(double bytes) { return bytes / (1 << 20); }

} // namespace

int main(int argc, char **argv) {
  setenv("LC_ALL", "ru_RU.UTF-8", 1);
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
    return Child(argv[2], argc, argv);
  QCoreApplication application(argc, argv);
  QTemporaryDir folder;
  const QString screen = folder.filePath("screen.json");
  {
    QFile file(screen);
    file.open(QIODevice::WriteOnly);
    file.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0,
                   "width": 1920, "height": 1080, "logicalDpi": 96}]})");
  }
  std::printf("late actions after the longest walk, in a fresh process, "
              "MB added (address space, resident)\n");
  std::printf("  %-13s %5s  %13s %13s  %13s\n", "action", "scale", "walk",
              "peak", "kept");
  for (const char *scale : {"1", "2"})
    for (const Action &action : kActions) {
      double walk = 0, address = 0, resident = 0, keptAddress = 0,
             keptResident = 0;
      const QByteArray out = RunChild(action.name, scale, screen);
      if (std::sscanf(out.constData(), "%lf %lf %lf %lf %lf", &walk, &address,
                      &resident, &keptAddress, &keptResident) != 5) {
        std::printf("  %-13s %5s  the child failed\n", action.name, scale);
        continue;
      }
      std::printf("  %-13s %5s  %6.1f        %6.1f %6.1f  %6.1f %6.1f\n",
                  action.name, scale, MB(walk), MB(address), MB(resident),
                  MB(keptAddress), MB(keptResident));
    }
  std::printf("stacks: the most a thread of each kind touched, at scale 2\n");
  std::printf("  %-16s %10s %8s %10s\n", "thread", "stack KB", "threads",
              "touched KB");
  for (const QByteArray &line : RunChild("stacks", "2", screen).split('\n')) {
    if (!line.startsWith("stack "))
      continue;
    const QList<QByteArray> fields = line.mid(6).split('|');
    if (fields.size() != 4)
      continue;
    std::printf("  %-16s %10.0f %8d %10.0f\n", fields[0].constData(),
                fields[1].toDouble() / 1024, fields[2].toInt(),
                fields[3].toDouble() / 1024);
  }
  return 0;
}
