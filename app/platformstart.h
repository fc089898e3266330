#pragma once

// What Qt says while it starts, made to fit the program's two doors.
// The command line uses no runtime folder: Qt's warning that
// XDG_RUNTIME_DIR is unset (as root, in a chroot, in a script) is not
// shown, and every other message of Qt's is. The window needs a display:
// with none named, or one whose platform cannot start, the program says so
// in Russian, points at the command line, and ends with status 1 in place
// of Qt's abort and its English words about the platform plugin.

// For the command line, before its application object: the rest of the
// run.
void QuietenRuntimeFolderWarning();

// For the window, around its application object: Qt's messages are held
// while its platform starts; if no platform starts, the process
// ends there with the Russian message and status 1; once one has, the held
// messages are passed on as Qt would have shown them.
class PlatformStart {
public:
  // False, with the message on stderr, when no display is named at all
  // (neither DISPLAY nor WAYLAND_DISPLAY nor QT_QPA_PLATFORM).
  static bool DisplayNamed();

  PlatformStart();
  ~PlatformStart();
  PlatformStart(const PlatformStart &) = delete;
  PlatformStart &operator=(const PlatformStart &) = delete;

  // The application object is made: Qt's own handling again.
  void Started();
};
