#pragma once

// A table's lines (tablelines.h) written to a file: CSV for a name ending
// in ".csv", the tab-separated lines of a copy for any other, in UTF-8.
//
// The file is written through a temporary one that takes its name only
// when every line is written: a failure or a stop leaves an existing file
// as it was and no partial file behind.

#include "table/tablelines.h"

#include <QString>

#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string_view>

class QSaveFile;

// A file that could not be written; what() names it and says why (UTF-8).
class EWriteError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

LineFormat FormatForName(const QString &fileName);

// A file on its way: bytes go in, and the file appears whole at Commit(),
// or not at all. Every error is an EWriteError.
class TableFile {
public:
  explicit TableFile(const QString &fileName);
  // Without Commit(), the temporary file goes and an old file stays.
  ~TableFile();
  TableFile(const TableFile &) = delete;
  TableFile &operator=(const TableFile &) = delete;

  void Write(std::string_view bytes);
  void Commit();

private:
  [[noreturn]] void Fail();

  QString fileName_;
  std::unique_ptr<QSaveFile> file_;
};

// Writes `lines` into `fileName`, made on up to `threads` threads
// (MakeLines), and returns true; false, writing nothing, when `stop` is
// requested first. Throws EWriteError, and std::bad_alloc.
bool WriteTableFile(const QString &fileName, const TableLines &lines,
                    int threads, std::stop_token stop = {},
                    const LinesTaken &taken = {});
