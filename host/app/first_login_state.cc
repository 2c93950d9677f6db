/*
 * Reads and replaces the one-line record of how the member last ended the installer. Both
 * directions first open the state folder and then work relative to its descriptor, and
 * first_login.h supplies the line's format. Failures are not thrown on from the folder's own
 * error: a read gives no record and a write gives false.
 */
#include "host/app/first_login_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "logging/user_state_folder.h"

namespace host {
namespace {

constexpr const char* kStateFile = "first-login";
constexpr const char* kNewStateFile = "first-login.new";
// A record is one short line: anything longer is not one.
constexpr std::size_t kLongestRecord = 256;

int stateFolder() {
  try {
    return logging::openUserStateFolder();
  } catch (const logging::StateFolderError&) {
    return -1;
  }
}

}  // namespace

std::optional<FirstLoginRecord> readFirstLoginRecord() {
  const int folder = stateFolder();
  if (folder < 0) return std::nullopt;
  // O_NOFOLLOW makes a symbolic link fail to open, and O_NONBLOCK keeps a named pipe from holding
  // up the start until a writer comes.
  const int file = ::openat(folder, kStateFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  ::close(folder);
  if (file < 0) return std::nullopt;
  struct stat status {};
  std::string line(kLongestRecord, '\0');
  ssize_t got = -1;
  // Checked on the open descriptor, so that the file examined is the file read; if a check fails,
  // got stays -1.
  if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()) {
    got = ::read(file, line.data(), line.size());
  }
  ::close(file);
  if (got <= 0) return std::nullopt;
  line.resize(static_cast<std::size_t>(got));
  return recordFromLine(line);
}

bool writeFirstLoginRecord(const FirstLoginRecord& record) {
  const int folder = stateFolder();
  if (folder < 0) return false;
  const std::string line = recordLine(record);
  ::unlinkat(folder, kNewStateFile, 0);
  // O_EXCL needs the name to be free, which is why a leftover from an interrupted write is
  // unlinked first.
  const int file =
      ::openat(folder, kNewStateFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
               S_IRUSR | S_IWUSR);
  bool written = false;
  if (file >= 0) {
    written = ::write(file, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // The close comes first in the condition so that it runs even after a short write.
    written = ::close(file) == 0 && written;
    written = written && ::renameat(folder, kNewStateFile, folder, kStateFile) == 0;
    if (!written) ::unlinkat(folder, kNewStateFile, 0);
  }
  ::close(folder);
  return written;
}

}  // namespace host
