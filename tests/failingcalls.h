#pragma once

// A seam under OutputFile (table/outputfile.h) that counts each kind of
// system call a file is written with and fails the `at`-th of `kind` with
// `error`, as a full disk or a failing device would: SetFileCalls(&kFailing)
// with `failing` set, then SetFileCalls(nullptr).

#include "table/outputfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

enum Call { kOpen, kWrite, kSync, kClose, kRename, kCalls };
inline const char *const kCallNames[] = {"open", "write", "fsync", "close",
                                         "rename"};

struct Injection {
  int kind = -1, at = 0, error = 0;
  int counts[kCalls] = {};
  bool halfWrites = false; // every write takes half of what it is given
};
inline Injection failing;

inline bool Fails(Call call) {
  return ++failing.counts[call] == failing.at && failing.kind == call;
}

inline int FailingOpen(const char *path, int flags, mode_t mode) {
  if (Fails(kOpen)) {
    errno = failing.error;
    return -1;
  }
  return ::open(path, flags, mode);
}
inline ssize_t FailingWrite(int fd, const void *bytes, size_t count) {
  if (Fails(kWrite)) {
    errno = failing.error;
    return -1;
  }
  if (failing.halfWrites && count > 1)
    count /= 2;
  return ::write(fd, bytes, count);
}
inline int FailingSync(int fd) {
  if (Fails(kSync)) {
    errno = failing.error;
    return -1;
  }
  return ::fsync(fd);
}
// A close that fails has closed all the same, as the system's does.
inline int FailingClose(int fd) {
  const int closed = ::close(fd);
  if (Fails(kClose)) {
    errno = failing.error;
    return -1;
  }
  return closed;
}
inline int FailingRename(const char *from, const char *to) {
  if (Fails(kRename)) {
    errno = failing.error;
    return -1;
  }
  return ::rename(from, to);
}
inline constexpr FileCalls kFailing{FailingOpen, FailingWrite, FailingSync,
                                    FailingClose, FailingRename};
