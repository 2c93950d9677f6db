#include "programs/keychain-tool/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "programs/keychain-tool/keychain_error.h"
#include "programs/keychain-tool/time_bounds.h"

namespace keychain_tool {
namespace {

constexpr std::chrono::milliseconds kLookAgainEvery{20};

// The folder only when it is the user's own and nobody else may write in it: a lock file in a
// folder another user controls could be held by them for ever.
bool isPrivateFolder(const std::string& path) {
  struct stat status {};
  if (path.empty() || path[0] != '/' || ::lstat(path.c_str(), &status) != 0) return false;
  return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string lockFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && isPrivateFolder(runtime)) {
    return runtime;
  }
  // Made private if it is not there yet; one made by anybody else is not used.
  const std::string fallback = "/tmp/keychain-tool-" + std::to_string(::geteuid());
  (void)::mkdir(fallback.c_str(), 0700);
  return isPrivateFolder(fallback) ? fallback : std::string();
}

}  // namespace

std::string runLockPath(const std::string& folder, const std::string& busId) {
  std::string name;
  // A GUID is hexadecimal; anything else is left out rather than put in a file name.
  for (const char c : busId) {
    if (std::isxdigit(static_cast<unsigned char>(c))) name.push_back(c);
  }
  return folder + "/keychain-tool-" + name + ".lock";
}

RunLock::RunLock(std::chrono::milliseconds bound, const std::string& busId) {
  const std::string folder = lockFolder();
  if (folder.empty()) return;
  fd_ = ::open(runLockPath(folder, busId).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return;  // a folder without locks: none
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd_);
      fd_ = -1;
      throw KeychainError(
          KeychainFault::timedOut,
          "another run of keychain-tool kept the keychain busy for " + describeDuration(bound));
    }
    std::this_thread::sleep_for(kLookAgainEvery);
  }
}

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace keychain_tool
