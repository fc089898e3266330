// Starts the window as the program does, presses «Вычислить», and saves a
// picture of the window to the file named by the first argument; with a
// second one, a picture of the plot window (F2) there too.

#include "ui/Unit1.h"
#include "ui/application.h"
#include "ui/plotwindow.h"

#include <QScreen>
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
        const QPixmap shot = Form1->grab();
        status = shot.save(path) ? 0 : 1;
        if (!plotPath.isEmpty()) {
          Form1->ShowPlot();
          QCoreApplication::processEvents();
          if (!Form1->Plot()->grab().save(plotPath))
            status = 1;
        }
        if (status != 0)
          std::fprintf(stderr, "screenshot: cannot write %s\n",
                       qPrintable(path));
        Form1->Close();
      });
    });
    Application->Run();
  });
  return status;
}
