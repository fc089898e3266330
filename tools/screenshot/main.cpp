// Starts the window as the program does, fills the fields, presses
// «Вычислить», and saves pictures:
//
//   screenshot [options] WINDOW.png [PLOT.png [MAXIMISED.png]]
//
//   --a, --b, --h, --n TEXT   the field texts (default: the window's own)
//   --screen FILE.png         the whole screen with the plot open
//   --save FILE               the table saved to FILE (as Ctrl+S) before the
//                             window's picture, to show the note on it
//   --copy                    the table copied (as Ctrl+A, Ctrl+C) before the
//                             window's picture, to show the note on it
//   --plot-size WxH | min     the plot window's client size before its
//                             picture: W x H, or its minimum size
//   --dark                    under Fusion's dark palette, as a dark
//                             desktop gives it
//   --progress FILE.png       the whole screen some seconds into the walk,
//                             its progress dialog up (a walk that long), and
//                             then its «Отмена»
//   --save-progress FILE.png  the same some seconds into the save (--save)
//   --progress-after MS       how long into them (default 3000)
//   --save-dialog FILE.png    the whole screen with the save dialog as it
//                             opens a second time, after a save through it
//                             chose tab-separated full values (into a
//                             temporary folder)
//   --selection-dialog FILE.png  the whole screen with the save dialog as
//                             it opens over three rows of two columns
//                             selected
//   --full-values             the table's full values («Полные значения»)
//                             in the window's picture
//   --help-window FILE.png    the help window (F1)
//   --plot-saved              the plot saved (into a temporary folder)
//                             before its picture, to show its note
//
// What the program remembers between runs goes into a temporary folder,
// not the user's config folder, so that every run starts as the first.
//
// WINDOW.png is the window, PLOT.png the plot window (F2), MAXIMISED.png the
// window maximised. A message box the window shows (a field it cannot read
// under the regional separator) is told on stderr, closed, and fails the
// run once the pictures are saved. On X11 it also reads each window's WM_CLASS
// with xprop and fails unless its class is the desktop entry's StartupWMClass,
// and it fails when the plot window is not within the screen's available area.

#include "ui/Unit1.h"
#include "ui/forms/application.h"
#include "ui/forms/contrast.h"
#include "ui/helpwindow.h"
#include "ui/identity.h"
#include "ui/plot/plotwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

int status = 0;

void Fail(const QString &message) {
  std::fprintf(stderr, "screenshot: %s\n", qPrintable(message));
  status = 1;
}

void Save(const QPixmap &picture, const QString &path) {
  if (!path.isEmpty() && !picture.save(path))
    Fail("cannot write " + path);
}

QString StartupWmClass() {
  QFile entry(DESKTOP_ENTRY);
  if (!entry.open(QIODevice::ReadOnly))
    return {};
  const auto match = QRegularExpression("^StartupWMClass=(.*)$",
                                        QRegularExpression::MultilineOption)
                         .match(QString::fromUtf8(entry.readAll()));
  return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

// WM_CLASS as the window manager reads it: "instance", "class".
void CheckWmClass(const QWidget &window, const char *what) {
  if (QGuiApplication::platformName() != "xcb")
    return;
  QProcess xprop;
  xprop.start("xprop", {"-id", QString::number(window.winId()), "WM_CLASS"});
  if (!xprop.waitForFinished(5000) || xprop.exitCode() != 0) {
    Fail("xprop did not answer (is x11-utils installed?)");
    return;
  }
  const QString answer = QString::fromLocal8Bit(xprop.readAllStandardOutput());
  const auto match =
      QRegularExpression(R"re("([^"]*)",\s*"([^"]*)")re").match(answer);
  const QString wanted = StartupWmClass();
  std::printf("screenshot: %s WM_CLASS %s, StartupWMClass=%s\n", what,
              qPrintable(answer.section('=', 1).trimmed()), qPrintable(wanted));
  if (!match.hasMatch() || wanted.isEmpty() || match.captured(2) != wanted)
    Fail(QString("the %1 does not match its desktop entry").arg(what));
}

// The plot window's frame inside the screen's available area, and where it
// stands against the main window.
void CheckWithinScreen(const QWidget &plot, const QWidget &main) {
  const QRect frame = plot.frameGeometry();
  const QRect area = main.screen()->availableGeometry();
  std::printf("screenshot: plot window %dx%d at %d,%d; available %dx%d at "
              "%d,%d; %s the main window\n",
              frame.width(), frame.height(), frame.x(), frame.y(), area.width(),
              area.height(), area.x(), area.y(),
              frame.intersects(main.frameGeometry()) ? "over" : "beside");
  if (!area.contains(frame))
    Fail("the plot window is not within the screen");
}

// A message box would hold the steps up for good: its text is told, it is
// closed as a user would, and the pictures are still taken. The fields are
// read with the regional decimal separator (LC_ALL=ru_RU.UTF-8 for a comma).
void AnswerMessageBoxes() {
  auto *timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [] {
    if (auto *box =
            qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
      Fail("the window showed a message: " + box->text());
      box->done(QMessageBox::Ok);
    }
  });
  timer->start(200);
}

// The whole screen into `path` once `ms` have passed, while `going` holds:
// a task's progress dialog, say, which is then cancelled if `cancel`.
void GrabScreenDuring(const QString &path, int ms, std::function<bool()> going,
                      const char *what, bool cancel = false) {
  QTimer::singleShot(ms, [path, going, what, cancel] {
    if (!going())
      Fail(QString("the %1 ended before its picture").arg(what));
    Save(Form1->screen()->grabWindow(0), path);
    if (cancel)
      for (QProgressDialog *dialog : Form1->findChildren<QProgressDialog *>())
        if (dialog->isVisible())
          for (QPushButton *button : dialog->findChildren<QPushButton *>())
            button->click(); // «Отмена», as a user clicks it
  });
}

// Answers the save dialog the next time it opens: `answer` gets it.
void AnswerSaveDialog(std::function<void(QFileDialog &)> answer) {
  auto *timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (auto *dialog =
            qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      answer(*dialog);
    }
  });
  timer->start(100);
}

// Runs the steps one after another, `ms` apart, from the event loop.
void RunSteps(std::vector<std::function<void()>> steps, int ms) {
  auto shared =
      std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
  auto next = std::make_shared<std::function<void(std::size_t)>>();
  *next = [shared, next, ms](std::size_t i) {
    if (i >= shared->size())
      return;
    if (Form1 != nullptr && Form1->Walking()) {
      // The click's walk goes on in the event loop: the step waits for it.
      QTimer::singleShot(ms, [next, i] { (*next)(i); });
      return;
    }
    (*shared)[i]();
    QTimer::singleShot(ms, [next, i] { (*next)(i + 1); });
  };
  QTimer::singleShot(ms, [next] { (*next)(0); });
}

} // namespace

int main(int argc, char *argv[]) {
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  TApplication application(argc, argv);
  QCommandLineParser options;
  for (const char *field : {"a", "b", "h", "n"})
    options.addOption(
        {field, QString("the text of field %1").arg(field), "text"});
  options.addOption({"screen", "a picture of the whole screen", "png"});
  options.addOption({"save", "save the table to this file first", "file"});
  options.addOption({"copy", "copy the whole table first"});
  options.addOption({"plot-size",
                     "the plot window's size, WxH or min, for its picture",
                     "size"});
  options.addOption({"dark", "under Fusion's dark palette"});
  options.addOption(
      {"progress", "the screen during the walk, its progress shown", "png"});
  options.addOption({"save-progress",
                     "the screen during the save, its progress shown", "png"});
  options.addOption(
      {"progress-after", "how long into the walk or save, in ms", "ms"});
  options.addOption({"save-dialog",
                     "the screen with the save dialog opened a second time",
                     "png"});
  options.addOption({"selection-dialog",
                     "the screen with the save dialog opened over a selection",
                     "png"});
  options.addOption({"full-values", "the table's full values in its cells"});
  options.addOption({"help-window", "the help window (F1)", "png"});
  options.addOption({"plot-saved", "the plot saved before its picture"});
  options.addPositionalArgument("window", "the window's picture");
  options.process(application);
  if (options.isSet("dark")) {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(DarkFusionPalette());
  }
  const QStringList paths = options.positionalArguments();
  const auto path = [&](int i) {
    return i < paths.size() ? paths[i] : QString();
  };
  const QString windowPath = paths.isEmpty() ? "screenshot.png" : paths[0];
  const int progressAfter = options.isSet("progress-after")
                                ? options.value("progress-after").toInt()
                                : 3000;

  application.Execute([&] {
    Application->Initialize();
    SetProgramIdentity();
    Application->CreateForm(Form1);
    std::vector<std::function<void()>> steps;
    steps.push_back([&] {
      const std::pair<const char *, QLineEdit *> fields[] = {
          {"a", Form1->Edit3},
          {"b", Form1->Edit1},
          {"h", Form1->Edit2},
          {"n", Form1->Edit4}};
      for (const auto &[name, edit] : fields)
        if (options.isSet(name))
          edit->setText(options.value(name));
      Form1->Button1->click();
      if (options.isSet("progress"))
        GrabScreenDuring(
            options.value("progress"), progressAfter,
            [] { return Form1->Walking(); }, "walk", true);
    });
    // After the walk: a save or a copy waits for its rows, the picture for
    // the file or the text.
    const auto wait = [](bool going, void (TForm1::*ended)()) {
      if (!going)
        return;
      QEventLoop loop;
      QObject::connect(Form1, ended, &loop, &QEventLoop::quit);
      loop.exec();
    };
    if (options.isSet("save-dialog"))
      steps.push_back([&] {
        wait(Form1->Walking(), &TForm1::WalkEnded);
        // The first save picks a kind of file, as a user picks it in the
        // list, and a folder of its own; the dialog opens the second time
        // there with that kind.
        static QTemporaryDir folder;
        AnswerSaveDialog([](QFileDialog &dialog) {
          dialog.setDirectory(folder.path());
          if (auto *kinds = dialog.findChild<QComboBox *>("fileTypeCombo")) {
            const int kind = kinds->findText(
                "Текст с табуляциями, полные значения (*.tsv *.txt)");
            kinds->setCurrentIndex(kind);
            emit kinds->activated(kind);
            emit kinds->textActivated(kinds->itemText(kind));
          }
          if (auto *name = dialog.findChild<QLineEdit *>("fileNameEdit"))
            name->setText("таблица.tsv");
          static_cast<QDialog &>(dialog).accept();
        });
        Form1->SetFileNameQuestion(nullptr);
        Form1->Handle([] { Form1->SaveTable(); });
        wait(Form1->Saving(), &TForm1::SaveEnded);
        AnswerSaveDialog([&](QFileDialog &dialog) {
          QTimer::singleShot(800, &dialog, [&dialog, &options] {
            Save(Form1->screen()->grabWindow(0), options.value("save-dialog"));
            static_cast<QDialog &>(dialog).reject();
          });
        });
        Form1->Handle([] { Form1->SaveTable(); });
      });
    if (options.isSet("save"))
      steps.push_back([&] {
        wait(Form1->Walking(), &TForm1::WalkEnded);
        const QString file = options.value("save");
        Form1->SetFileNameQuestion([file] { return SaveChoice(file); });
        Form1->Handle([] { Form1->SaveTable(); });
        if (options.isSet("save-progress"))
          GrabScreenDuring(
              options.value("save-progress"), progressAfter,
              [] { return Form1->Saving(); }, "save");
        wait(Form1->Saving(), &TForm1::SaveEnded);
      });
    if (options.isSet("copy"))
      steps.push_back([&] {
        wait(Form1->Walking(), &TForm1::WalkEnded);
        Form1->StringGrid1->selectAll();
        Form1->Handle([] { Form1->CopyCells(); });
        wait(Form1->Copying(), &TForm1::CopyEnded);
        Form1->StringGrid1->clearSelection();
      });
    if (options.isSet("selection-dialog"))
      steps.push_back([&] {
        wait(Form1->Walking(), &TForm1::WalkEnded);
        Form1->StringGrid1->Select(QPoint(0, 2), QPoint(1, 4));
        static QTemporaryDir folder;
        AnswerSaveDialog([&](QFileDialog &dialog) {
          dialog.setDirectory(folder.path());
          QTimer::singleShot(800, &dialog, [&dialog, &options] {
            Save(Form1->screen()->grabWindow(0),
                 options.value("selection-dialog"));
            static_cast<QDialog &>(dialog).reject();
          });
        });
        Form1->SetFileNameQuestion(nullptr);
        Form1->Handle([] { Form1->SaveTable(); });
        Form1->StringGrid1->clearSelection();
      });
    if (options.isSet("full-values"))
      steps.push_back([&] {
        wait(Form1->Walking(), &TForm1::WalkEnded);
        Form1->ShowFullValues(true);
      });
    if (options.isSet("help-window")) {
      steps.push_back([&] { Form1->ShowHelp(); });
      steps.push_back([&] {
        Save(Form1->Help()->grab(), options.value("help-window"));
        Form1->Help()->close();
      });
    }
    steps.push_back([&] {
      Save(Form1->grab(), windowPath);
      CheckWmClass(*Form1, "window");
      if (!path(1).isEmpty())
        Form1->ShowPlot();
    });
    if (!path(1).isEmpty() && options.isSet("plot-size"))
      steps.push_back([&] {
        PlotWindow &plot = *static_cast<PlotWindow *>(Form1->Plot());
        const QString size = options.value("plot-size");
        const auto match = QRegularExpression(R"(^(\d+)x(\d+)$)").match(size);
        if (size == "min")
          plot.resize(plot.minimumSize());
        else if (match.hasMatch())
          plot.resize(match.captured(1).toInt(), match.captured(2).toInt());
        else
          Fail("--plot-size takes WxH or min, not " + size);
      });
    if (!path(1).isEmpty() && options.isSet("plot-saved"))
      steps.push_back([&] {
        PlotWindow &plot = *static_cast<PlotWindow *>(Form1->Plot());
        static QTemporaryDir folder;
        plot.SetFileQuestion([] { return folder.filePath("график.png"); });
        plot.SavePlot();
      });
    if (!path(1).isEmpty())
      steps.push_back([&] {
        Save(Form1->Plot()->grab(), path(1));
        CheckWmClass(*Form1->Plot(), "plot window");
        CheckWithinScreen(*Form1->Plot(), *Form1);
        if (options.isSet("screen"))
          Save(Form1->screen()->grabWindow(0), options.value("screen"));
        Form1->Plot()->close();
      });
    if (!path(2).isEmpty()) {
      steps.push_back([&] { Form1->showMaximized(); });
      steps.push_back([&] { Save(Form1->grab(), path(2)); });
    }
    steps.push_back([&] { Form1->Close(); });
    AnswerMessageBoxes();
    RunSteps(std::move(steps), 600);
    Application->Run();
  });
  return status;
}
