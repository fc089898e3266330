/*
 * Puts a table's lines into a file through OutputFile. Each step on that file runs inside Told(),
 * which turns an EOutputFile into an EWriteError naming the file; other exceptions, such as
 * std::bad_alloc, pass through unchanged.
 */
#include "table/tablefile.h"

#include "table/tabletexts.h"

#include <QDir>
#include <QFile>

LineFormat FormatForName(const QString &fileName) {
  return fileName.endsWith(".csv", Qt::CaseInsensitive)
             ? LineFormat::Csv
             : LineFormat::TabSeparated;
}

template <class Step> void TableFile::Told(Step step) {
  try {
    step();
  } catch (const EOutputFile &e) {
    // Both texts go in by one arg() call: a "%2" within the file's name stays as it is, where
    // chained calls would replace it.
    throw EWriteError(QString::fromUtf8(tabletext::kSaveFailed)
                          .arg(shown_, QString::fromUtf8(e.what()))
                          .toStdString());
  }
}

TableFile::TableFile(const QString &fileName)
    : shown_(QDir::toNativeSeparators(fileName)) {
  Told([&] { file_.emplace(QFile::encodeName(fileName).toStdString()); });
}

TableFile::TableFile(const std::string &path)
    : shown_(QString::fromLocal8Bit(path)) {
  Told([&] { file_.emplace(path); });
}

void TableFile::Write(std::string_view bytes) {
  Told([&] { file_->Write(bytes); });
}

void TableFile::Commit() {
  Told([&] { file_->Commit(); });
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
  // Returning before Commit() leaves the temporary to OutputFile's destructor, so an existing
  // regular file stays as it was.
  if (!complete)
    return false;
  file.Commit();
  return true;
}
