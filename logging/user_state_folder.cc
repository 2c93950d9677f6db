#include "logging/user_state_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace logging {
namespace {

constexpr const char* kProductFolder = "brelm-printers";

std::filesystem::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  throw StateFolderError("the user's home folder is unknown (HOME is not set)");
}

[[noreturn]] void refuse(const std::filesystem::path& folder, const std::string& why) {
  throw StateFolderError("the folder " + folder.string() + ' ' + why);
}

}  // namespace

std::filesystem::path userStateFolderPath() {
  std::filesystem::path base;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
    base = state;
  } else {
    base = homeFolder() / ".local" / "state";
  }
  return (base / kProductFolder).lexically_normal();
}

int openUserStateFolder() {
  const auto folder = userStateFolderPath();
  // The folders above are the user's to arrange; the ones made here are theirs alone (mode 0700,
  // which the umask can only narrow). A failure above shows as the last one's.
  std::filesystem::path made;
  for (const auto& part : folder) {
    made /= part;
    const int error = ::mkdir(made.c_str(), S_IRWXU) == 0 ? 0 : errno;
    if (error != 0 && error != EEXIST && made == folder) {
      refuse(folder, std::string("cannot be made: ") + std::strerror(error));
    }
  }
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) {
    const int error = errno;
    // With O_DIRECTORY a symbolic link answers ENOTDIR, as any other file does.
    struct stat link {};
    if (error == ELOOP || (::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode))) {
      refuse(folder, "is a symbolic link; it must be a folder of its own");
    }
    if (error == ENOTDIR) refuse(folder, "is not a folder");
    refuse(folder, std::string("cannot be opened: ") + std::strerror(error));
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || status.st_uid != ::geteuid()) {
    ::close(descriptor);
    refuse(folder, "belongs to another user");
  }
  if ((status.st_mode & 07777) != S_IRWXU) ::fchmod(descriptor, S_IRWXU);
  return descriptor;
}

}  // namespace logging
