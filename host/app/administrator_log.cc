/*
 * Turns each line into a UTC-stamped record and hands it to the descriptor in one write call. The
 * open function decides whether the object owns that descriptor, and the move constructor and
 * destructor see that an owned one is closed once. The sink and the one-argument write both end in
 * the two-argument write, where the formatting happens.
 */
#include "host/app/administrator_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "support/display_text.h"

namespace host {
namespace {

std::string timeStamp(std::chrono::system_clock::time_point when) {
  const auto sinceEpoch = when.time_since_epoch();
  // Rounding down keeps the milliseconds within 0 to 999 even before 1970: -1 ms becomes second -1
  // plus 999 ms, where truncation would leave -1 ms.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds);
  const std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm utc{};
  ::gmtime_r(&whole, &utc);
  char text[40];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(millis.count()));
  return std::string(text, length) + fraction;
}

}  // namespace

AdministratorLog AdministratorLog::open(const std::string& path) {
  if (path == "-") return AdministratorLog(STDERR_FILENO, false);
  if (path.empty()) throw LogOpenError("the log file's name is empty");
  const int descriptor =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
             S_IRUSR | S_IWUSR);
  if (descriptor < 0) {
    // Saved at once, because building the message may itself change errno.
    const int error = errno;
    if (error == ELOOP) {
      throw LogOpenError("the log file " + path +
                         " is a symbolic link; name the file itself ('-' for standard error)");
    }
    throw LogOpenError("cannot open the log file " + path + ": " + std::strerror(error));
  }
  return AdministratorLog(descriptor, true);
}

AdministratorLog::~AdministratorLog() {
  if (owned_) ::close(descriptor_);
}

AdministratorLog::AdministratorLog(AdministratorLog&& other) noexcept
    : descriptor_(other.descriptor_), owned_(other.owned_) {
  // The source gives up ownership, so its destructor leaves the descriptor open for the new
  // object.
  other.owned_ = false;
  other.descriptor_ = -1;
}

void AdministratorLog::write(std::string_view line) const {
  write(line, std::chrono::system_clock::now());
}

void AdministratorLog::write(std::string_view line,
                             std::chrono::system_clock::time_point when) const {
  if (descriptor_ < 0) return;
  const std::string whole = timeStamp(when) + ' ' + support::withVisibleControls(line) + '\n';
  // One write of the whole line: O_APPEND puts it at the end in one piece. A short write (a full
  // disk) is not resumed, so that another writer's line cannot land inside this one.
  ssize_t written;
  do {
    // An interrupted call that returns -1 has written nothing, so repeating it cannot duplicate
    // text.
    written = ::write(descriptor_, whole.data(), whole.size());
  } while (written < 0 && errno == EINTR);
}

std::function<void(std::string_view)> AdministratorLog::sink() const {
  // The sink holds this object's address, so it does not follow a move.
  return [this](std::string_view line) { write(line); };
}

}  // namespace host
