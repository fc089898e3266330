#include "table/outputfile.h"

#include "table/tabletexts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// What goes to the system in one write at most of the small pieces a
// picture's encoder hands over.
constexpr std::size_t kBufferBytes = std::size_t{64} << 10;
// A temporary's name keeps this much of the file's, so that it fits where
// the file's own name just fits.
constexpr std::size_t kKeptOfName = 200;

int OpenFile(const char *path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}

constexpr FileCalls kSystemCalls{OpenFile, ::write, ::fsync, ::close, ::rename};
std::atomic<const FileCalls *> calls{&kSystemCalls};

const FileCalls &Calls() { return *calls.load(std::memory_order_acquire); }

std::string FolderOf(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a name that is not there yet leads: through the symbolic links
// that lead to nothing yet, as a shell's redirection follows them.
std::string FollowDanglingLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
      return path;
    char target[PATH_MAX];
    const ssize_t size = ::readlink(path.c_str(), target, sizeof target - 1);
    if (size <= 0)
      return path;
    std::string next(target, static_cast<std::size_t>(size));
    path = next.front() == '/' ? next : FolderOf(path) + '/' + next;
  }
  throw EOutputFile(FileStep::Open, ELOOP, FolderOf(path));
}

// A name beside `path` no other file has yet.
std::string TemporaryName(const std::string &path) {
  static std::atomic<unsigned> made{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  char tail[48];
  std::snprintf(tail, sizeof tail, ".%x%x%x", static_cast<unsigned>(::getpid()),
                made.fetch_add(1),
                static_cast<unsigned>(now.count() & 0xfffff));
  return FolderOf(path) + "/." + NameOf(path).substr(0, kKeptOfName) + tail;
}

std::string Words(int error) {
  for (const tabletext::ErrnoText &known : tabletext::kErrnoTexts)
    if (known.error == error)
      return known.text;
  char text[64];
  std::snprintf(text, sizeof text, tabletext::kSystemError, error);
  return text;
}

std::string Reason(FileStep step, int error, const std::string &folder) {
  switch (step) {
  case FileStep::Name:
    return tabletext::kNoName;
  case FileStep::Open:
    if (error == EISDIR)
      return tabletext::kIsFolder;
    if (error == ENOENT || error == ENOTDIR) {
      std::string text(folder.size() + sizeof tabletext::kNoFolder, '\0');
      text.resize(static_cast<std::size_t>(std::snprintf(
          text.data(), text.size(), tabletext::kNoFolder, folder.c_str())));
      return text;
    }
    return std::string(tabletext::kCannotOpen) + ": " + Words(error);
  case FileStep::Write:
    return std::string(tabletext::kWriteStopped) + ": " + Words(error);
  case FileStep::Sync:
    return std::string(tabletext::kSyncFailed) + ": " + Words(error);
  case FileStep::Close:
    return std::string(tabletext::kCloseFailed) + ": " + Words(error);
  case FileStep::Replace:
    return std::string(tabletext::kCannotReplace) + ": " + Words(error);
  }
  return Words(error);
}

// The folder's entry of a file renamed into it, on its way to the disk
// too. The file is in place by then: a folder that cannot be synced
// changes nothing that was written.
void SyncFolder(const std::string &path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return;
  ::fsync(fd);
  ::close(fd);
}

} // namespace

EOutputFile::EOutputFile(FileStep step, int error, const std::string &folder)
    : std::runtime_error(Reason(step, error, folder)), step_(step),
      error_(error) {}

void SetFileCalls(const FileCalls *replacement) noexcept {
  calls.store(replacement ? replacement : &kSystemCalls,
              std::memory_order_release);
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  if (path_.empty())
    throw EOutputFile(FileStep::Name, 0, {});
  buffer_.reserve(kBufferBytes);
  if (path_ == "-") {
    fd_ = STDOUT_FILENO;
    inPlace_ = standardOutput_ = true;
    return;
  }
  struct stat there {};
  const bool exists = ::stat(path_.c_str(), &there) == 0;
  if (exists && S_ISDIR(there.st_mode))
    throw EOutputFile(FileStep::Open, EISDIR, FolderOf(path_));
  if (exists && !S_ISREG(there.st_mode)) {
    // A pipe or a device: written in place, through whatever links lead
    // to it (/dev/stdout among them).
    inPlace_ = true;
    fd_ = Calls().open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY,
                       0666);
    if (fd_ < 0)
      Fail(FileStep::Open, errno);
    return;
  }
  if (exists) {
    // A file the user may not write stays, as a shell would leave it.
    if (::access(path_.c_str(), W_OK) != 0)
      Fail(FileStep::Open, errno);
    // The file a link leads to is the one replaced; the link stays.
    if (char *real = ::realpath(path_.c_str(), nullptr)) {
      path_ = real;
      std::free(real);
    }
  } else {
    path_ = FollowDanglingLinks(path_);
  }
  for (int tries = 0; fd_ < 0; ++tries) {
    temporary_ = TemporaryName(path_);
    fd_ =
        Calls().open(temporary_.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ < 0 && (errno != EEXIST || tries == 100)) {
      const int error = errno;
      temporary_.clear(); // not made: nothing to remove
      Fail(FileStep::Open, error);
    }
  }
  if (exists) // the new file keeps the old one's permissions
    ::fchmod(fd_, there.st_mode & 07777);
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferBytes) {
    Flush();
    if (bytes.size() >= kBufferBytes) {
      WriteAll(bytes);
      return;
    }
  }
  buffer_.append(bytes);
}

void OutputFile::Flush() {
  WriteAll(buffer_);
  buffer_.clear();
}

void OutputFile::WriteAll(std::string_view bytes) {
  const char *next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = Calls().write(fd_, next, left);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      Fail(FileStep::Write, written < 0 ? errno : ENOSPC);
    next += written;
    left -= static_cast<std::size_t>(written);
  }
}

void OutputFile::Commit() {
  Flush();
  if (standardOutput_)
    return;
  // A file that cannot be synced where it lies (a special file system)
  // says so with EINVAL: that is no failure of the data.
  if (!inPlace_ && Calls().fsync(fd_) != 0 && errno != EINVAL)
    Fail(FileStep::Sync, errno);
  const int fd = fd_;
  fd_ = -1; // closed, even when close() fails
  if (Calls().close(fd) != 0 && errno != EINTR)
    Fail(FileStep::Close, errno);
  if (inPlace_)
    return;
  if (Calls().rename(temporary_.c_str(), path_.c_str()) != 0)
    Fail(FileStep::Replace, errno);
  temporary_.clear();
  SyncFolder(path_);
}

void OutputFile::Fail(FileStep step, int error) {
  Discard();
  throw EOutputFile(step, error, FolderOf(path_));
}

void OutputFile::Discard() noexcept {
  if (fd_ >= 0 && !standardOutput_)
    ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty())
    ::unlink(temporary_.c_str());
  temporary_.clear();
}
