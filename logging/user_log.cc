#include "logging/user_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "logging/kept_runs.h"
#include "logging/log_line.h"
#include "logging/user_state_folder.h"

namespace logging {
namespace {

// Room kept at the end of a run's share for the line that says the rest is not kept.
constexpr std::size_t kCutLineRoom = 200;

class Descriptor {
 public:
  explicit Descriptor(int value) : value_(value) {}
  ~Descriptor() {
    if (value_ >= 0) ::close(value_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return value_; }

 private:
  int value_;
};

std::string readAt(int descriptor, std::size_t offset, std::size_t length) {
  std::string bytes(length, '\0');
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got =
        ::pread(descriptor, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

bool writeAt(int descriptor, std::string_view bytes, std::size_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::pwrite(descriptor, bytes.data() + done, bytes.size() - done,
                                 static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// Drops the oldest runs of the file open at `descriptor` as `budget` asks, and ends what stays
// with the empty line that opens the new run. Its writers hold the file shared for each line:
// the file is held alone meanwhile.
void keepNewestRuns(int descriptor, std::size_t budget) {
  ::flock(descriptor, LOCK_EX);
  struct stat status {};
  if (::fstat(descriptor, &status) == 0) {
    const auto size = static_cast<std::size_t>(status.st_size);
    // The end of the file alone: a file grown by other means is never read whole.
    const std::size_t readFrom = size > budget + 2 ? size - budget - 2 : 0;
    const std::string tail = readAt(descriptor, readFrom, size - readFrom);
    const std::string_view kept = keptRuns(tail, readFrom == 0, budget);
    // An empty line ends the runs that stay, unless one already does (a run that wrote nothing).
    const std::string_view separator = kept.empty() || kept.ends_with("\n\n") ? ""
                                       : kept.ends_with('\n')                 ? "\n"
                                                                              : "\n\n";
    if (readFrom == 0 && kept.size() == tail.size()) {
      writeAt(descriptor, separator, size);
    } else if (const std::string staying = std::string(kept) + std::string(separator);
               writeAt(descriptor, staying, 0)) {
      ::ftruncate(descriptor, static_cast<off_t>(staying.size()));
    }
  }
  ::flock(descriptor, LOCK_UN);
}

}  // namespace

std::filesystem::path userLogPath(std::string_view program) {
  return userStateFolderPath() / (std::string(program) + ".log");
}

UserLog UserLog::open(std::string_view program, UserLogShares shares) {
  const std::string name = std::string(program) + ".log";
  int folderDescriptor = -1;
  try {
    folderDescriptor = openUserStateFolder();
  } catch (const StateFolderError& error) {
    throw LogOpenError(error.what());
  }
  const Descriptor folder(folderDescriptor);
  const auto path = userStateFolderPath() / name;
  LogFile file = LogFile::openPrivateIn(folder.get(), name, path.string());
  // A second description of the same file, without O_APPEND, to rewrite what stays in place.
  const Descriptor whole(
      ::openat(folder.get(), name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat appended {};
  struct stat rewritten {};
  if (whole.get() >= 0 && ::fstat(file.descriptor(), &appended) == 0 &&
      ::fstat(whole.get(), &rewritten) == 0 && appended.st_dev == rewritten.st_dev &&
      appended.st_ino == rewritten.st_ino) {
    keepNewestRuns(whole.get(), shares.earlierRuns);
  }
  return UserLog(std::move(file), path, shares);
}

void UserLog::append(std::string_view lines) {
  if (cut_) return;
  if (written_ + lines.size() + kCutLineRoom > shares_.thisRun) {
    cut_ = true;
    file_.append(logLine("the rest of this run is not kept: the log keeps " +
                             std::to_string(shares_.thisRun) + " bytes of each run",
                         std::chrono::system_clock::now()));
    return;
  }
  written_ += lines.size();
  file_.append(lines);
}

}  // namespace logging
