/*
 * Any argument leads to the command line; with none, the window is built once a display is found
 * to be named.
 */
#include "app/commandline.h"
#include "app/firstpaint.h"
#include "app/platformstart.h"
#include "ui/Unit1.h"
#include "ui/forms/application.h"
#include "ui/identity.h"

int main(int argc, char *argv[]) {
  if (WantsCommandLine(argc, argv)) {
    QuietenRuntimeFolderWarning();
    return RunCommandLine(argc, argv);
  }
  if (!PlatformStart::DisplayNamed())
    return 1;
  // Must precede the application object, whose construction starts Qt's platform.
  PlatformStart start;
  TApplication application(argc, argv);
  start.Started();
  return application.Execute([] {
    Application->Initialize();
    SetProgramIdentity();
    Application->CreateForm(Form1);
    ExitAtFirstPaintIfAsked(Form1);
    Application->Run();
  });
}
