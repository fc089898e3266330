#include "ui/identity.h"

#include <QGuiApplication>

void SetProgramIdentity() {
  QCoreApplication::setApplicationName(identity::kApplicationName);
  QGuiApplication::setDesktopFileName(identity::kDesktopFileName);
  // An empty display name, set: window titles stay as the program writes
  // them, with nothing appended.
  QGuiApplication::setApplicationDisplayName(QString());
}
