/*
 * Writes a table's lines through a QSaveFile, so the target changes only at the commit.
 * WriteTableFile opens the file, passes on each batch of text MakeLines hands it, and commits once
 * that reports completion. A failed open, write or commit ends in Fail(), which words the message,
 * cancels the write and throws.
 */
#include "table/tablefile.h"

#include "table/tabletexts.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Why a save failed, in the window's language, with the system's words.
QString Reason(const QSaveFile &file, const QString &fileName) {
  const QFileInfo info(fileName);
  const QFileInfo folder(info.absolutePath());
  QString why;
  switch (file.error()) {
  case QFileDevice::OpenError:
  case QFileDevice::PermissionsError:
    // A missing folder also shows up as a failed open, so the folder is checked to name the real
    // cause.
    if (!folder.isDir())
      why = QString(tabletext::kNoFolder)
                .arg(QDir::toNativeSeparators(folder.filePath()));
    else
      why = tabletext::kCannotOpen;
    break;
  case QFileDevice::NoError: // a write that stopped short, errno unsaid
    // Returns without errorString(), which has no error to describe here.
    return tabletext::kWriteStopped;
  case QFileDevice::WriteError:
  case QFileDevice::ResourceError:
    why = tabletext::kWriteStopped;
    break;
  case QFileDevice::RenameError:
    why = tabletext::kCannotReplace;
    break;
  default:
    why = tabletext::kWriteError;
    break;
  }
  return why + " (" + file.errorString() + ")";
}

} // namespace

LineFormat FormatForName(const QString &fileName) {
  return fileName.endsWith(".csv", Qt::CaseInsensitive)
             ? LineFormat::Csv
             : LineFormat::TabSeparated;
}

TableFile::TableFile(const QString &fileName)
    : fileName_(fileName), file_(std::make_unique<QSaveFile>(fileName)) {
  if (!file_->open(QIODevice::WriteOnly))
    Fail();
}

TableFile::~TableFile() {
  // A successful commit() closes the file, so this cancels only a write left uncommitted.
  if (file_->isOpen())
    file_->cancelWriting(); // the temporary file goes, an old file stays
}

void TableFile::Write(std::string_view bytes) {
  const auto size = static_cast<qint64>(bytes.size());
  if (file_->write(bytes.data(), size) != size ||
      file_->error() != QFileDevice::NoError)
    Fail();
}

void TableFile::Commit() {
  if (!file_->commit())
    Fail();
}

void TableFile::Fail() {
  // Built before cancelWriting(), which puts an error of its own in place of the one to report.
  const QString message =
      QString(tabletext::kSaveFailed)
          .arg(QDir::toNativeSeparators(fileName_), Reason(*file_, fileName_));
  file_->cancelWriting();
  throw EWriteError(message.toStdString());
}

bool WriteTableFile(const QString &fileName, const TableLines &lines,
                    int threads, std::stop_token stop,
                    const LinesTaken &taken) {
  TableFile file(fileName);
  const bool complete = MakeLines(
      lines, threads,
      [&](std::string &batch) {
        file.Write(batch);
        return true;
      },
      stop, taken);
  // Returning here destroys `file` uncommitted, and its destructor drops the batches already
  // written.
  if (!complete)
    return false;
  file.Commit();
  return true;
}
