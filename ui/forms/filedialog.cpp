/*
 * Runs a modal save dialog and returns the file and kind chosen. AskFileToSave fills in the
 * folder, the kinds and the offered name, then connects a handler that keeps the name's ending in
 * step with the kind while the dialog is open. Only an accepted answer writes `folder`, so
 * cancelling leaves the caller's starting place as it was.
 */
#include "ui/forms/filedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace {

QString StartFolder(const QString &last,
                    std::span<const QStandardPaths::StandardLocation> startIn) {
  if (!last.isEmpty() && QFileInfo(last).isDir())
    return last;
  for (const auto where : startIn) {
    const QString folder = QStandardPaths::writableLocation(where);
    if (QFileInfo(folder).isDir())
      return folder;
  }
  return QDir::homePath();
}

// `name` with the ending `suffix`, or as it is for an empty one.
QString WithSuffix(const QString &name, const QString &suffix) {
  // completeBaseName drops any folder and only the last ending: `run.1.csv` with `txt` gives
  // `run.1.txt`.
  return suffix.isEmpty() ? name
                          : QFileInfo(name).completeBaseName() + '.' + suffix;
}

// The size, type and date columns take what their texts need, the name
// the rest.
void ReadableColumns(QFileDialog &dialog) {
  for (QTreeView *view : dialog.findChildren<QTreeView *>()) {
    QHeaderView *header = view->header();
    header->setStretchLastSection(false);
    // The mode for all sections must come before the one for column 0, which it would overwrite.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
  }
  if (const QScreen *screen = dialog.screen()) {
    // The bound comes last so that a small screen wins: 800 by 600 available caps the width at
    // 720, below the 760 asked for.
    const QSize room = screen->availableGeometry().size() * 9 / 10;
    dialog.resize(
        dialog.sizeHint().expandedTo(QSize(760, 460)).boundedTo(room));
  }
}

} // namespace

FileAnswer AskFileToSave(QWidget *parent, const FileQuestion &question,
                         QString &folder) {
  QFileDialog dialog(parent, QString::fromUtf8(question.title),
                     StartFolder(folder, question.startIn));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Parallel lists: an index means the same kind in both, and in question.kinds.
  QStringList names, suffixes;
  for (const FileKind &kind : question.kinds) {
    names << QString::fromUtf8(kind.name);
    suffixes << QString::fromUtf8(kind.suffix);
  }
  dialog.setNameFilters(names);
  // An index out of range falls back to the first kind, so `kinds` needs at least one entry.
  const int kind =
      question.kind >= 0 && question.kind < names.size() ? question.kind : 0;
  dialog.selectNameFilter(names[kind]);
  dialog.setDefaultSuffix(suffixes[kind]);
  dialog.selectFile(
      WithSuffix(QString::fromUtf8(question.name), suffixes[kind]));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, names, suffixes](const QString &filter) {
                     const auto chosen = names.indexOf(filter);
                     if (chosen < 0)
                       return;
                     const QString &suffix = suffixes[chosen];
                     dialog.setDefaultSuffix(suffix);
                     const QStringList typed = dialog.selectedFiles();
                     if (suffix.isEmpty() || typed.isEmpty())
                       return;
                     const QFileInfo name(typed.front());
                     // Only an ending that belongs to a listed kind is swapped: with no kind for
                     // `v2`, the name `run.v2` stays as typed.
                     if (!name.suffix().isEmpty() &&
                         suffixes.contains(name.suffix(), Qt::CaseInsensitive))
                       dialog.selectFile(WithSuffix(name.fileName(), suffix));
                   });
  ReadableColumns(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return {};
  const QString file = dialog.selectedFiles().front();
  folder = QFileInfo(file).absolutePath();
  return {file, static_cast<int>(names.indexOf(dialog.selectedNameFilter()))};
}
