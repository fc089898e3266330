#pragma once

// Who the program is to the desktop. The application name is what X11 window
// managers read as the class of WM_CLASS, and the desktop entry
// (resources/io.github.seriestable.SeriesTable.desktop) names it as its
// StartupWMClass; the desktop file name is the entry's id, which Wayland
// takes as the window's app id. Both must be set before the first window
// is created: Qt takes WM_CLASS then.

namespace identity {
inline constexpr char kApplicationName[] = "series-table";
inline constexpr char kDesktopFileName[] = "io.github.seriestable.SeriesTable";
} // namespace identity

// Sets both on the running application.
void SetProgramIdentity();
