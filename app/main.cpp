/*
 * Chooses between two ways to run: arguments lead to the command line, none to the window, which
 * is created before Application->Run() starts. The display is checked for the window alone, so
 * scripts work without one.
 */
#include "app/commandline.h"
#include "app/firstpaint.h"
#include "ui/Unit1.h"
#include "ui/forms/application.h"
#include "ui/identity.h"

#include <cstdio>
#include <cstdlib>

namespace {
bool HasDisplay() {
  // One non-empty variable is enough; one set to an empty string does not count.
  for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
    if (const char *value = std::getenv(name); value && *value)
      return true;
  return false;
}
} // namespace

int main(int argc, char *argv[]) {
  if (WantsCommandLine(argc, argv))
    return RunCommandLine(argc, argv);
  if (!HasDisplay()) {
    std::fputs("series-table: there is no display to open the window on "
               "(neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
               stderr);
    return 1;
  }
  TApplication application(argc, argv);
  return application.Execute([] {
    Application->Initialize();
    SetProgramIdentity();
    Application->CreateForm(Form1);
    ExitAtFirstPaintIfAsked(Form1);
    Application->Run();
  });
}
