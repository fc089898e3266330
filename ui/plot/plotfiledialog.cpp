/*
 * Supplies the save dialog with the plot's title, file kinds, default name and starting locations,
 * passes the caller's folder on by reference, and returns just the file from the dialog's answer.
 */
#include "ui/plot/plotfiledialog.h"

#include "ui/forms/filedialog.h"
#include "ui/uitexts.h"

namespace {

constexpr FileKind kKinds[] = {
    {uitext::kPlotFilterPng, "png"},
    {uitext::kPlotFilterSvg, "svg"},
    {uitext::kPlotFilterPdf, "pdf"},
};

constexpr QStandardPaths::StandardLocation kStartIn[] = {
    QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation};

} // namespace

QString AskPlotFile(QWidget *parent, QString &folder) {
  return AskFileToSave(parent,
                       {uitext::kSavePlotTitle, kKinds, 0,
                        uitext::kPlotDefaultName, kStartIn},
                       folder)
      .file;
}
