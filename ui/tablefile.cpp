/*
 * Turns rows of cell texts into the bytes of a table file and writes them through a QSaveFile.
 * SaveTableFile picks the format from the name and the delimiter from the decimal separator, then
 * lets the line source push each row through FileLine into a UTF-8 buffer. A failed open, write or
 * commit ends in Fail, which throws, while a requested stop makes it return false.
 */
#include "ui/tablefile.h"

#include "ui/uitexts.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr qsizetype kFlushAt = 1 << 16; // bytes gathered before a write

QString Quoted(const QString &field, QChar delimiter) {
  const bool quote = field.contains(delimiter) || field.contains('"') ||
                     field.contains('\r') || field.contains('\n');
  if (!quote)
    return field;
  QString out = field;
  // Doubling comes before the outer quotes are added, so those stay single: a"b becomes "a""b".
  out.replace('"', "\"\"");
  return '"' + out + '"';
}

// Why a save failed, in the window's language, with the system's words.
QString Reason(const QSaveFile &file, const QString &fileName) {
  const QFileInfo info(fileName);
  const QFileInfo folder(info.absolutePath());
  QString why;
  switch (file.error()) {
  case QFileDevice::OpenError:
  case QFileDevice::PermissionsError:
    if (!folder.isDir())
      why = QString(uitext::kNoFolder)
                .arg(QDir::toNativeSeparators(folder.filePath()));
    else
      why = uitext::kCannotOpen;
    break;
  // Returns at once, since with no error recorded there are no system words to append.
  case QFileDevice::NoError: // a write that stopped short, errno unsaid
    return uitext::kWriteStopped;
  case QFileDevice::WriteError:
  case QFileDevice::ResourceError:
    why = uitext::kWriteStopped;
    break;
  case QFileDevice::RenameError:
    why = uitext::kCannotReplace;
    break;
  default:
    why = uitext::kWriteError;
    break;
  }
  return why + " (" + file.errorString() + ")";
}

[[noreturn]] void Fail(QSaveFile &file, const QString &fileName) {
  // The message is built before cancelWriting(), which sets an error of its own on the file and
  // would hide the real cause.
  const QString message =
      QString(uitext::kSaveFailed)
          .arg(QDir::toNativeSeparators(fileName), Reason(file, fileName));
  file.cancelWriting(); // the temporary file goes, an old file stays
  throw EWriteError(message.toStdString());
}

} // namespace

TableFileFormat FormatForName(const QString &fileName) {
  return fileName.endsWith(".csv", Qt::CaseInsensitive)
             ? TableFileFormat::Csv
             : TableFileFormat::TabSeparated;
}

QChar CsvDelimiter(const QString &decimalSeparator) {
  return decimalSeparator == "," ? ';' : ',';
}

QString FileLine(const QStringList &cells, TableFileFormat format,
                 QChar delimiter) {
  if (format == TableFileFormat::TabSeparated)
    return cells.join('\t') + '\n';
  QString line;
  for (qsizetype i = 0; i < cells.size(); ++i) {
    if (i > 0)
      line += delimiter;
    line += Quoted(cells[i], delimiter);
  }
  return line + "\r\n";
}

bool SaveTableFile(const QString &fileName, const QString &decimalSeparator,
                   const LineSource &lines, std::stop_token stop) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    Fail(file, fileName);
  const TableFileFormat format = FormatForName(fileName);
  const QChar delimiter = CsvDelimiter(decimalSeparator);
  QByteArray buffer;
  buffer.reserve(kFlushAt + 4096);
  const auto flush = [&] {
    const bool written = file.write(buffer) == buffer.size();
    buffer.clear();
    return written && file.error() == QFileDevice::NoError;
  };
  const bool complete = lines([&](const QStringList &cells) {
    if (stop.stop_requested())
      return false;
    buffer += FileLine(cells, format, delimiter).toUtf8();
    // Below 65536 bytes the line just waits in the buffer; a failed flush returns false, which
    // ends the source's loop.
    return buffer.size() < kFlushAt || flush();
  });
  // False from the source means a stop or a failed write, and the token tells them apart. A stop
  // requested after the last line was taken changes nothing: the file is still committed.
  if (!complete && stop.stop_requested()) {
    file.cancelWriting(); // the temporary file goes, an old file stays
    return false;
  }
  // The order matters: the buffer's remainder must be written before commit() gives the file its
  // name.
  if (!complete || !flush() || !file.commit())
    Fail(file, fileName);
  return true;
}
