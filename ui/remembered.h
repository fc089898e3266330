#pragma once

// What the program keeps between runs, in the desktop's config folder
// (QSettings under the application's name): the save dialog's folder and
// kind of file, the plot's export folder, and the places and sizes of the
// window and the plot as the user left them. Never the fields: every start
// shows the exercise's values.

#include <QRect>
#include <QString>

class QWidget;

namespace remembered {

inline constexpr char kSaveFolder[] = "save/folder";
inline constexpr char kSaveKind[] = "save/kind";
inline constexpr char kPlotFolder[] = "plot/folder";
inline constexpr char kWindowPlace[] = "window/place";
inline constexpr char kPlotPlace[] = "plot/place";

QString Text(const char *key);
void SetText(const char *key, const QString &text);
int Number(const char *key, int otherwise);
void SetNumber(const char *key, int number);

// The window's place kept under `key` (its client area), put back inside
// the available area of the screen that holds most of it, with the frame
// it had, so that its title bar is in sight; no larger than that area, and
// not smaller than `least`. Invalid when none is kept or no screen is
// known.
QRect Place(const char *key, QSize least);
// Keeps `window`'s place and frame under `key`: its normal place when it
// is maximised. Nothing for a window never shown.
void KeepPlace(const char *key, const QWidget &window);

} // namespace remembered
