#pragma once

// A table's lines (tablelines.h) written to a file: CSV for a name ending
// in ".csv", the tab-separated lines of a copy for any other, in UTF-8.
//
// The file is written by OutputFile (outputfile.h): whole or not at all, a
// failure or a stop leaving an existing file as it was and no partial file
// behind; a pipe or a device is written in place.

#include "table/linebatches.h"

#include "table/outputfile.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

// A file that could not be written; what() names it and says why (UTF-8).
class EWriteError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

LineFormat FormatForName(const QString &fileName);

// A file on its way: bytes go in, and the file appears whole at Commit(),
// or not at all. Every error is an EWriteError that names the file.
class TableFile {
public:
  // A name as the window has it.
  explicit TableFile(const QString &fileName);
  // A name in the file system's bytes, as a command line gives it; "-" is
  // standard output.
  explicit TableFile(const std::string &path);

  void Write(std::string_view bytes);
  void Commit();

private:
  template <class Step> void Told(Step step);

  QString shown_; // the name in messages
  std::optional<OutputFile> file_;
};

// Writes `lines` into `fileName`, made on up to `threads` threads
// (MakeLines), and returns true; false, writing nothing, when `stop` is
// requested first. Throws EWriteError, and std::bad_alloc.
bool WriteTableFile(const QString &fileName, const TableLines &lines,
                    int threads, std::stop_token stop = {},
                    const LinesTaken &taken = {});
