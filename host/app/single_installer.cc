/*
 * Takes an exclusive, non-blocking flock on a file whose name carries a hash of the whole bus
 * address, so installers given the same address meet at one file. The constructor first checks the
 * folder and the bus, and returns with fd_ at -1 when either fails. Otherwise the descriptor stays
 * open until the destructor closes it, and the lock lasts as long.
 */
#include "host/app/single_installer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string_view>

#include "host/app/translation.h"

namespace host {
namespace {

constexpr std::string_view kUnixPath = "unix:path=";

bool isPrivateFolder(const char* path) {
  struct stat status {};
  // lstat does not follow links, so a symbolic link to a folder is refused too.
  if (path == nullptr || path[0] != '/' || ::lstat(path, &status) != 0) return false;
  return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A bus named by a socket file that is not there cannot hold a keychain.
bool busMayBeThere(std::string_view address) {
  if (address.substr(0, kUnixPath.size()) != kUnixPath) return true;
  std::string path(address.substr(kUnixPath.size()));
  // "unix:path=/run/bus,guid=01" leaves "/run/bus".
  path = path.substr(0, path.find(','));
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

SingleInstaller::SingleInstaller(const char* runtimeFolder, const char* busAddress) {
  if (!isPrivateFolder(runtimeFolder) || busAddress == nullptr || *busAddress == '\0' ||
      !busMayBeThere(busAddress)) {
    return;
  }
  char name[64];
  std::snprintf(name, sizeof name, "/installer-host-%016zx.lock",
                std::hash<std::string_view>{}(busAddress));
  fd_ = ::open((std::string(runtimeFolder) + name).c_str(),
               O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;
  // Only EWOULDBLOCK means a rival; after another flock error the installer still counts as the
  // only one.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) anotherRuns_ = errno == EWOULDBLOCK;
}

SingleInstaller::~SingleInstaller() {
  if (fd_ >= 0) ::close(fd_);
}

std::string anotherInstallerRunsText() {
  return translated(
      "Another installer is already running in this session: finish it or close it, then start "
      "this one again.");
}

}  // namespace host
