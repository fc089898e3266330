#include "app/firstpaint.h"

#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// The window's first paint event starts a repaint of the whole window; the
// exit is queued behind it, so that it comes once the repaint has been
// painted and flushed to the screen.
class FirstPaintExit : public QObject {
public:
  using QObject::QObject;

  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      QMetaObject::invokeMethod(
          this,
          [] {
            std::fflush(nullptr);
            std::_Exit(0);
          },
          Qt::QueuedConnection);
    }
    return false;
  }
};

} // namespace

void ExitAtFirstPaintIfAsked(QWidget *window) {
  if (std::getenv("SERIES_TABLE_EXIT_AT_FIRST_PAINT") == nullptr)
    return;
  window->installEventFilter(new FirstPaintExit(window));
}
