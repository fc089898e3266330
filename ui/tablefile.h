#pragma once

// Saving the table: the lines a copy would take, written to a file as CSV
// (a name ending in ".csv") or as the copy's tab-separated lines (any other
// name), in UTF-8.
//
// CSV follows RFC 4180: lines end with CRLF, and a field holding the
// delimiter, a quote, CR or LF is quoted with its quotes doubled. The
// delimiter is ';' where the decimal separator is a comma (so that a
// spreadsheet of that region reads the numbers), ',' elsewhere.
//
// The file is written through a temporary one that takes its name only when
// every line is written, a small buffer at a time: ten million rows cost
// little memory, and a failure or a stop leaves an existing file as it was
// and no partial file behind.

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <stop_token>

// A file that could not be written; what() names it and says why (UTF-8).
class EWriteError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum class TableFileFormat { TabSeparated, Csv };

TableFileFormat FormatForName(const QString &fileName);
QChar CsvDelimiter(const QString &decimalSeparator);

// One line of the file with its line end.
QString FileLine(const QStringList &cells, TableFileFormat format,
                 QChar delimiter);

// Hands the lines to `line`, one call each, in order, until it returns
// false; returns false then.
using LineSource =
    std::function<bool(const std::function<bool(const QStringList &)> &line)>;

// Writes the lines of `lines` into `fileName` and returns true; returns
// false, writing nothing, when `stop` is requested before the last line.
// Throws EWriteError.
bool SaveTableFile(const QString &fileName, const QString &decimalSeparator,
                   const LineSource &lines, std::stop_token stop = {});
