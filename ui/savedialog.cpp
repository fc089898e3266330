#include "ui/savedialog.h"

#include "ui/uitexts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QScreen>
#include <QStandardPaths>
#include <QTreeView>

#include <algorithm>

namespace {

struct Filter {
  const char *name;
  const char *suffix;
  bool full;
};
constexpr Filter kFilters[] = {
    {uitext::kSaveFilterCsv, "csv", false},
    {uitext::kSaveFilterCsvFull, "csv", true},
    {uitext::kSaveFilterTsv, "tsv", false},
    {uitext::kSaveFilterTsvFull, "tsv", true},
    {uitext::kSaveFilterAll, "", false},
};

QString StartFolder(const QString &last) {
  if (!last.isEmpty() && QFileInfo(last).isDir())
    return last;
  const QString documents =
      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// Qt's own dialog sizes its columns for English words: the size, type and
// date columns take what their texts need, the name the rest.
void ReadableColumns(QFileDialog &dialog) {
  for (QTreeView *view : dialog.findChildren<QTreeView *>()) {
    QHeaderView *header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
  }
  if (const QScreen *screen = dialog.screen()) {
    const QSize room = screen->availableGeometry().size() * 9 / 10;
    dialog.resize(
        dialog.sizeHint().expandedTo(QSize(760, 460)).boundedTo(room));
  }
}

} // namespace

SaveChoice AskSaveFile(QWidget *parent, SaveMemory &memory) {
  QFileDialog dialog(parent, QString::fromUtf8(uitext::kSaveTitle),
                     StartFolder(memory.folder));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  QStringList names;
  for (const Filter &filter : kFilters)
    names << QString::fromUtf8(filter.name);
  dialog.setNameFilters(names);
  // The kind chosen last, and a name of its type.
  const auto kind = std::max<qsizetype>(names.indexOf(memory.kind), 0);
  dialog.selectNameFilter(names[kind]);
  const QString suffix = kFilters[kind].suffix;
  dialog.setDefaultSuffix(suffix);
  QString name = QString::fromUtf8(uitext::kSaveDefaultName);
  if (!suffix.isEmpty())
    name = QFileInfo(name).completeBaseName() + '.' + suffix;
  dialog.selectFile(name);
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, names](const QString &name) {
                     const auto i = names.indexOf(name);
                     if (i >= 0)
                       dialog.setDefaultSuffix(kFilters[i].suffix);
                   });
  ReadableColumns(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return {};
  const QString file = dialog.selectedFiles().front();
  memory.folder = QFileInfo(file).absolutePath();
  const auto chosen = names.indexOf(dialog.selectedNameFilter());
  if (chosen >= 0)
    memory.kind = names[chosen];
  return {file, chosen >= 0 && kFilters[chosen].full};
}
