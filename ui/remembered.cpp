/*
 * Keeps texts, numbers and window places in QSettings under the caller's key. KeepPlace stores a
 * visible window's client rectangle and, under a second key, its frame's margins; Place reads both
 * back and fits the framed window onto a present screen before it returns the client rectangle.
 */
#include "ui/remembered.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>

namespace remembered {

namespace {

// The frame kept beside a place: how far it reaches out of the client area.
QString FrameKey(const char *key) { return QString(key) + "Frame"; }

} // namespace

QString Text(const char *key) { return QSettings().value(key).toString(); }

void SetText(const char *key, const QString &text) {
  QSettings().setValue(key, text);
}

// A missing key or a value that does not convert to an int gives `otherwise`.
int Number(const char *key, int otherwise) {
  bool ok = false;
  const int number = QSettings().value(key).toInt(&ok);
  return ok ? number : otherwise;
}

void SetNumber(const char *key, int number) {
  QSettings().setValue(key, number);
}

QRect Place(const char *key, QSize least) {
  const QSettings settings;
  const QRect client = settings.value(key).toRect();
  if (!client.isValid())
    return {};
  // Not a real rectangle: KeepPlace packs the left, top, right and bottom margins into its x, y,
  // width and height. With none stored, all four are 0.
  const QRect frameMargins = settings.value(FrameKey(key)).toRect();
  const QMargins frame(std::clamp(frameMargins.left(), 0, 100),
                       std::clamp(frameMargins.top(), 0, 100),
                       std::clamp(frameMargins.width(), 0, 100),
                       std::clamp(frameMargins.height(), 0, 100));
  QRect outer = client.marginsAdded(frame);
  // The screen that holds most of it, or the primary one.
  const QScreen *best = QGuiApplication::primaryScreen();
  qint64 most = 0;
  for (const QScreen *screen : QGuiApplication::screens()) {
    const QRect common = screen->availableGeometry().intersected(outer);
    // Strictly greater than 0, so a place that overlaps no screen stays with the primary one.
    if (qint64(common.width()) * common.height() > most) {
      most = qint64(common.width()) * common.height();
      best = screen;
    }
  }
  if (best == nullptr)
    return {};
  const QRect room = best->availableGeometry();
  outer.setWidth(std::min(outer.width(), room.width()));
  outer.setHeight(std::min(outer.height(), room.height()));
  // QRect's right() is left + width - 1, hence the + 1: on a room from 0 to 1919, a width of 800
  // allows a left of up to 1120. The size is cut first, so the upper bound is never below the
  // lower.
  outer.moveLeft(
      std::clamp(outer.left(), room.left(), room.right() + 1 - outer.width()));
  outer.moveTop(
      std::clamp(outer.top(), room.top(), room.bottom() + 1 - outer.height()));
  QRect placed = outer.marginsRemoved(frame);
  // Applied last, so `least` prevails over the fit to the screen.
  placed.setWidth(std::max(placed.width(), least.width()));
  placed.setHeight(std::max(placed.height(), least.height()));
  return placed;
}

void KeepPlace(const char *key, const QWidget &window) {
  if (!window.isVisible())
    return;
  // A maximised or full-screen window is stored with the geometry it returns to.
  const QRect client = window.isMaximized() || window.isFullScreen()
                           ? window.normalGeometry()
                           : window.geometry();
  const QRect inner = window.geometry(), outer = window.frameGeometry();
  const QRect frame(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
  QSettings settings;
  settings.setValue(key, client);
  settings.setValue(FrameKey(key), frame);
}

} // namespace remembered
