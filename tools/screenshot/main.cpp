// Starts the window as the program does, presses «Вычислить», and saves a
// picture of the window to the file named by the first argument; with a
// second one, a picture of the plot window (F2) there too.

#include "ui/Unit1.h"
#include "ui/forms/application.h"
#include "ui/plotwindow.h"

#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[]) {
  TApplication application(argc, argv);
  const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                : QStringLiteral("screenshot.png");
  const QString plotPath =
      argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  int status = 1;
  application.Execute([&] {
    Application->Initialize();
    Application->CreateForm(Form1);
    QTimer::singleShot(300, [&] {
      Form1->Button1->click();
      QTimer::singleShot(300, [&] {
        status = 0;
        if (!Form1->grab().save(path)) {
          std::fprintf(stderr, "screenshot: cannot write %s\n",
                       qPrintable(path));
          status = 1;
        }
        if (!plotPath.isEmpty()) {
          Form1->ShowPlot();
          QCoreApplication::processEvents();
          if (!Form1->Plot()->grab().save(plotPath)) {
            std::fprintf(stderr, "screenshot: cannot write %s\n",
                         qPrintable(plotPath));
            status = 1;
          }
        }
        Form1->Close();
      });
    });
    Application->Run();
  });
  return status;
}
