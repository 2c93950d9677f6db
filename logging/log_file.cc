/*
 * Opens a log file, refuses what is not a regular file of the effective user, and appends bytes to
 * it under a shared lock. Both ways of opening pass their descriptor through one check, which
 * either returns it or closes it and throws. The object then owns the descriptor and closes it at
 * its end; standard error is borrowed, so it is neither locked nor closed.
 */
#include "logging/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace logging {
namespace {

// O_NOFOLLOW turns a symbolic link at the path's end into ELOOP, and O_NONBLOCK keeps the open
// from waiting for a FIFO's reader. O_APPEND puts each write at the file's current end, whoever
// else has written.
constexpr int kOpenFlags =
    O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

// The descriptor open at `path`, or a LogOpenError saying why it cannot be the log.
int checkedDescriptor(int descriptor, const std::string& shownPath) {
  if (descriptor < 0) {
    // Saved first, since building the message may change errno.
    const int error = errno;
    if (error == ELOOP) {
      throw LogOpenError("the log file " + shownPath +
                         " is a symbolic link; name the file itself ('-' for standard error)");
    }
    if (error == ENXIO) {  // what a FIFO without a reader, or a socket, answers
      throw LogOpenError("the log file " + shownPath +
                         " is a FIFO or a socket; name a regular file");
    }
    throw LogOpenError("cannot open the log file " + shownPath + ": " + std::strerror(error));
  }
  struct stat status {};
  std::string refusal;
  if (::fstat(descriptor, &status) != 0) {
    refusal = std::string("cannot read what it is: ") + std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    refusal = std::string("is ") + kindOf(status.st_mode) + "; name a regular file";
  } else if (status.st_uid != ::geteuid()) {
    refusal = "belongs to another user; name a file of your own";
  } else {
    // Writes to a regular file never block: back to the usual blocking writes.
    ::fcntl(descriptor, F_SETFL, O_WRONLY | O_APPEND);
    return descriptor;
  }
  ::close(descriptor);
  // The refusal completes the sentence, as in "the log file /dev/null is a device; name a regular
  // file".
  throw LogOpenError("the log file " + shownPath + ' ' + refusal);
}

}  // namespace

LogFile LogFile::open(const std::string& path) {
  if (path.empty()) throw LogOpenError("the log file's name is empty");
  return LogFile(checkedDescriptor(::open(path.c_str(), kOpenFlags, S_IRUSR | S_IWUSR), path),
                 true);
}

LogFile LogFile::openPrivateIn(int folder, const std::string& name, const std::string& shownPath) {
  // The mode passed to openat counts only for a file it creates; the fchmod after it narrows an
  // existing one to its owner too. `file` already owns the descriptor by then.
  LogFile file(
      checkedDescriptor(::openat(folder, name.c_str(), kOpenFlags, S_IRUSR | S_IWUSR), shownPath),
      true);
  ::fchmod(file.descriptor_, S_IRUSR | S_IWUSR);
  return file;
}

LogFile LogFile::standardError() { return LogFile(STDERR_FILENO, false); }

LogFile::~LogFile() {
  if (owned_) ::close(descriptor_);
}

LogFile::LogFile(LogFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      owned_(std::exchange(other.owned_, false)) {}

LogFile& LogFile::operator=(LogFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is closed before the other's descriptor moves in; without the self
    // check, a self-assignment would close its own.
    if (owned_) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    owned_ = std::exchange(other.owned_, false);
  }
  return *this;
}

void LogFile::append(std::string_view bytes) const {
  // A moved-from log holds -1 and drops what it is given.
  if (descriptor_ < 0) return;
  // Shared with other writers; a program cutting the file's older runs holds it alone.
  if (owned_) ::flock(descriptor_, LOCK_SH);
  ssize_t written;
  // Retried only when a signal interrupted the write before any byte went out; other errors are
  // not reported to the caller.
  do {
    written = ::write(descriptor_, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  if (owned_) ::flock(descriptor_, LOCK_UN);
}

}  // namespace logging
