#include "testing/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace testing_support {

PrivateFolder::PrivateFolder(const char* prefix)
    : path_(std::string("/tmp/") + prefix + ".XXXXXX") {
  if (!::mkdtemp(path_.data())) {
    throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
  }
  // The spooler's filters and backends run as lp, which must be able to pass through.
  ::chmod(path_.c_str(), 0711);
}

PrivateFolder::~PrivateFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace testing_support
