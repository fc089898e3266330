// The yardstick of startup_bench: a minimal Qt Widgets window of a few
// widgets (two labelled fields, two buttons), which ends its process as
// soon as it has painted for the first time, as the program does with
// SERIES_TABLE_EXIT_AT_FIRST_PAINT (app/firstpaint.h).

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

class Window : public QWidget {
public:
  Window() {
    setWindowTitle("minimal");
    auto *a = new QLabel("a = ", this);
    a->setGeometry(16, 16, 31, 20);
    (new QLineEdit("0,1", this))->setGeometry(43, 12, 86, 28);
    auto *b = new QLabel("b = ", this);
    b->setGeometry(16, 48, 31, 20);
    (new QLineEdit("1,0", this))->setGeometry(43, 44, 86, 28);
    (new QPushButton("Compute", this))->setGeometry(32, 192, 75, 25);
    (new QPushButton("Exit", this))->setGeometry(32, 232, 75, 25);
    resize(446, 411);
  }

protected:
  bool event(QEvent *event) override {
    if (event->type() == QEvent::Paint && !painted_) {
      painted_ = true;
      QMetaObject::invokeMethod(
          this,
          [] {
            std::fflush(nullptr);
            std::_Exit(0);
          },
          Qt::QueuedConnection);
    }
    return QWidget::event(event);
  }

private:
  bool painted_ = false;
};

} // namespace

int main(int argc, char **argv) {
  QApplication application(argc, argv);
  Window window;
  window.show();
  return application.exec();
}
