#include "ui/plot/plotfiledialog.h"

#include "ui/plot/plotexport.h"
#include "ui/uitexts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

struct Filter {
  const char *name;
  const char *suffix;
};
constexpr Filter kFilters[] = {
    {uitext::kPlotFilterPng, "png"},
    {uitext::kPlotFilterSvg, "svg"},
    {uitext::kPlotFilterPdf, "pdf"},
};

QString StartFolder(const QString &last) {
  if (!last.isEmpty() && QFileInfo(last).isDir())
    return last;
  for (const auto where :
       {QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation}) {
    const QString folder = QStandardPaths::writableLocation(where);
    if (QFileInfo(folder).isDir())
      return folder;
  }
  return QDir::homePath();
}

} // namespace

QString AskPlotFile(QWidget *parent, QString &folder) {
  QFileDialog dialog(parent, QString::fromUtf8(uitext::kSavePlotTitle),
                     StartFolder(folder));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  QStringList names;
  for (const Filter &filter : kFilters)
    names << QString::fromUtf8(filter.name);
  dialog.setNameFilters(names);
  dialog.setDefaultSuffix(kFilters[0].suffix);
  dialog.selectFile(QString::fromUtf8(uitext::kPlotDefaultName));
  QObject::connect(
      &dialog, &QFileDialog::filterSelected, &dialog,
      [&dialog, names](const QString &filter) {
        const auto i = names.indexOf(filter);
        if (i < 0)
          return;
        dialog.setDefaultSuffix(kFilters[i].suffix);
        // A name typed with a kind's ending takes the new
        // kind's.
        const QStringList typed = dialog.selectedFiles();
        const QFileInfo name(typed.isEmpty() ? uitext::kPlotDefaultName
                                             : typed.front());
        if (PlotFileKindOf(name.fileName()))
          dialog.selectFile(name.completeBaseName() + '.' + kFilters[i].suffix);
      });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return {};
  const QString file = dialog.selectedFiles().front();
  folder = QFileInfo(file).absolutePath();
  return file;
}
