#pragma once

// A file written whole or not at all: every file the program writes (a
// table, a plot) goes through OutputFile.
//
// A regular file (or a name not there yet) is written into a temporary
// file beside it, which takes the name only when every write, the sync to
// disk and the close have succeeded: any failure leaves the file that was
// there byte for byte and removes the temporary. A symbolic link stays a
// link: the file it leads to is the one replaced. A name that is neither a
// regular file nor a folder (a pipe, a terminal, /dev/null) is written in
// place, as a shell's redirection writes it, and never replaced; the name
// "-" is standard output, as on a command line (the window's names are
// whole paths). Names are the file system's bytes, as they were typed.
//
// Every failure is an EOutputFile that says, in Russian, which step failed
// and why, in words of the program's own for the errors a user meets.

#include <sys/types.h>

#include <stdexcept>
#include <string>
#include <string_view>

// What was being done when a file failed.
enum class FileStep { Name, Open, Write, Sync, Close, Replace };

class EOutputFile : public std::runtime_error {
public:
  // `folder`: the folder the file was to go into, for a missing one.
  EOutputFile(FileStep step, int error, const std::string &folder);

  FileStep Step() const { return step_; }
  int Error() const { return error_; } // errno, or 0 for the program's own

private:
  FileStep step_;
  int error_;
};

// The system calls a file is written with, so that a test can fail any one
// of them (SetFileCalls).
struct FileCalls {
  int (*open)(const char *path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void *bytes, size_t count);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char *from, const char *to);
};

// The system's calls again for nullptr. `calls` outlives its use; set it
// while no file is being written.
void SetFileCalls(const FileCalls *calls) noexcept;

class OutputFile {
public:
  // Opens `path` for writing (the temporary beside it, or the name itself
  // in place). Throws EOutputFile, and std::bad_alloc.
  explicit OutputFile(std::string path);
  // Without Commit(), the temporary file goes and an old file stays.
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  // Bytes go in through a buffer of the file's own: a failed write may be
  // told by a later Write() or by Commit().
  void Write(std::string_view bytes);
  // The rest written, synced, closed and put in place.
  void Commit();

  // Whether the name is written in place (not a regular file).
  bool InPlace() const { return inPlace_; }

private:
  void Flush();
  void WriteAll(std::string_view bytes);
  [[noreturn]] void Fail(FileStep step, int error);
  void Discard() noexcept;

  std::string path_;      // the name the file takes (links followed)
  std::string temporary_; // empty when written in place
  std::string buffer_;
  int fd_ = -1;
  bool inPlace_ = false;
  bool standardOutput_ = false;
};
