#include "ui/plotlibrary.h"

#include "ui/uitexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <dlfcn.h>

#include <string>

namespace {

using MakePlot = PlotView *(*)(QWidget *);

// Loaded once and kept: its windows' code must outlive them all.
MakePlot LoadPlotLibrary() {
  // Where it is installed beside the program, and where the build puts it
  // for the program, the tests and the benchmarks.
  const QString path = QDir(QCoreApplication::applicationDirPath())
                           .filePath(PLOT_LIBRARY_DIR "/" PLOT_LIBRARY);
  void *library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW);
  if (library == nullptr) {
    const std::string reason = dlerror();
    // A tool elsewhere in the build links it, and finds it by its run path.
    library = dlopen(PLOT_LIBRARY, RTLD_NOW);
    if (library == nullptr)
      throw EPlotUnavailable(uitext::kPlotUnavailable + reason);
  }
  auto make = reinterpret_cast<MakePlot>(dlsym(library, "NewPlotWindow"));
  if (make == nullptr)
    throw EPlotUnavailable(std::string(uitext::kPlotUnavailable) + dlerror());
  return make;
}

} // namespace

PlotView *MakePlotWindow(QWidget *parent) {
  static const MakePlot make = LoadPlotLibrary();
  return make(parent);
}
