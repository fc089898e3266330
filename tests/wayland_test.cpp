// The program under a Wayland compositor, natively through Qt's Wayland
// plugin: Weston's headless backend, started for the suite in a runtime
// folder of its own. The program, given a Wayland display and no X11 one,
// paints its window with the desktop entry's name as its app id; the
// window and the plot show and paint there. Skipped where Weston or Qt's
// Wayland plugin is missing.

#include "tests/support/childcase.h"
#include "tests/support/dialogwatch.h"
#include "tests/support/guimain.h"
#include "tests/support/probes.h"
#include "tests/support/walkwait.h"
#include "ui/Unit1.h"
#include "ui/identity.h"
#include "ui/plot/plotwindow.h"

#include <gtest/gtest.h>

#include <QChartView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLineSeries>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>

const char *const kSuiteLocale = "ru_RU.UTF-8";

namespace {

constexpr auto kSocket = "series-table-test";

// Counts the paint events a widget gets.
class PaintCount : public QObject {
public:
  explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
  int count = 0;

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    count += event->type() == QEvent::Paint;
    return false;
  }
};

// Runs in a child on the Wayland platform: the window, then the plot at F2.
void WindowAndPlotOnWayland() {
  ASSERT_EQ(QGuiApplication::platformName(), "wayland");
  DialogWatch watch;
  SetProgramIdentity();
  TForm1 form;
  PaintCount formPaints(&form);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return formPaints.count > 0; }, 20000))
      << "the window's first paint";
  form.Button1->click();
  ASSERT_TRUE(WaitForWalk(form));
  form.ShowPlot();
  PlotWindow *plot = PlotOf(form);
  ASSERT_NE(plot, nullptr);
  const QList<QChartView *> charts = plot->findChildren<QChartView *>();
  ASSERT_EQ(charts.size(), 2);
  PaintCount chartPaints(charts[0]->viewport());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(plot, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return chartPaints.count > 0; }, 20000))
      << "the plot's first paint";
  EXPECT_EQ(plot->FunctionSeries()->count(), 10);
  EXPECT_FALSE(plot->grab().toImage().isNull());
}
const bool registered =
    RegisterChildCase("WindowAndPlotOnWayland", WindowAndPlotOnWayland);

// Weston's headless compositor for the suite, in a runtime folder of its
// own; the reason it is missing, if it is.
class Wayland : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                           "/platforms/libqwayland-generic.so";
    if (QStandardPaths::findExecutable("weston").isEmpty())
      missing = new QString("Weston is not installed (Debian's weston)");
    else if (!QFileInfo::exists(plugin))
      missing = new QString("Qt's Wayland plugin is not installed "
                            "(Debian's qt6-wayland)");
    if (missing != nullptr)
      return;
    runtime = new QTemporaryDir;
    QFile::setPermissions(runtime->path(), QFileDevice::ReadOwner |
                                               QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner);
    weston = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime->path());
    env.remove("WAYLAND_DISPLAY");
    env.remove("DISPLAY");
    weston->setProcessEnvironment(env);
    weston->setProcessChannelMode(QProcess::MergedChannels);
    weston->start("weston", {"--backend=headless-backend.so",
                             QString("--socket=") + kSocket, "--idle-time=0",
                             "--no-config"});
    // Started first: a socket may appear while QProcess still says
    // Starting, which is no answer to whether Weston runs.
    weston->waitForStarted(20000);
    const QString socket = QDir(runtime->path()).filePath(kSocket);
    // SetUp() says what came of it.
    (void)QTest::qWaitFor(
        [&] {
          return QFileInfo::exists(socket) ||
                 weston->state() == QProcess::NotRunning;
        },
        20000);
  }

  static void TearDownTestSuite() {
    if (weston != nullptr) {
      weston->terminate();
      if (!weston->waitForFinished(10000))
        weston->kill();
      weston->waitForFinished();
    }
    delete weston;
    delete runtime;
    delete missing;
    weston = nullptr;
    runtime = nullptr;
    missing = nullptr;
  }

  void SetUp() override {
    if (missing != nullptr)
      GTEST_SKIP() << missing->toStdString();
    ASSERT_EQ(weston->state(), QProcess::Running)
        << "Weston did not start:\n"
        << weston->readAll().toStdString();
    ASSERT_TRUE(QFileInfo::exists(QDir(runtime->path()).filePath(kSocket)));
  }

  static ChildEnvironment OnWayland() {
    // Qt's Wayland plugin leaves some of libwayland-client's objects at
    // exit, which LeakSanitizer would count against the child: our own
    // code's leaks are counted by the suites that run offscreen.
    const char *asan = std::getenv("ASAN_OPTIONS");
    return {{"QT_QPA_PLATFORM", "wayland"},
            {"WAYLAND_DISPLAY", kSocket},
            {"XDG_RUNTIME_DIR", runtime->path().toStdString()},
            {"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan ? ":" : "") +
                                 "detect_leaks=0"}};
  }

  static inline QString *missing = nullptr;
  static inline QTemporaryDir *runtime = nullptr;
  static inline QProcess *weston = nullptr;
};

TEST_F(Wayland, TheProgramPaintsNativelyUnderTheDesktopEntrysAppId) {
  // As a Wayland session starts it: no X11 display, no platform named.
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("QT_QPA_PLATFORM");
  env.insert("WAYLAND_DISPLAY", kSocket);
  env.insert("XDG_RUNTIME_DIR", runtime->path());
  env.insert("SERIES_TABLE_EXIT_AT_FIRST_PAINT", "1");
  env.insert("WAYLAND_DEBUG", "client"); // the requests it sends
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::MergedChannels);
  program.start(PROGRAM);
  ASSERT_TRUE(program.waitForStarted());
  const bool finished = program.waitForFinished(60000);
  if (!finished)
    program.kill();
  const std::string said = QString::fromUtf8(program.readAll()).toStdString();
  ASSERT_TRUE(finished) << said.substr(0, 4000);
  EXPECT_EQ(program.exitCode(), 0) << said.substr(0, 4000);
  EXPECT_NE(said.find("xdg_toplevel"), std::string::npos) << "on Wayland";
  EXPECT_NE(said.find(std::string("set_app_id(\"") +
                      identity::kDesktopFileName + "\")"),
            std::string::npos);
  EXPECT_EQ(said.find("xcb"), std::string::npos) << said.substr(0, 4000);
}

TEST_F(Wayland, TheWindowAndThePlotShowAndPaint) {
  RunChildCase("WindowAndPlotOnWayland", 90000, OnWayland());
}

} // namespace
