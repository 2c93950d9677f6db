// A folder of a test's own.
#pragma once

#include <string>

namespace testing_support {

// A folder made for a test under /tmp (mode 0711), removed with everything in it when it goes.
class PrivateFolder {
 public:
  explicit PrivateFolder(const char* prefix);
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace testing_support
