// A state folder of the benchmark's own (XDG_STATE_HOME) for the installer-host runs it starts,
// so that their logs go there and not into the user's own log; removed at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>

namespace bench {

class PrivateStateHome {
 public:
  PrivateStateHome() {
    char pattern[] = "/tmp/bench-state-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) {
      folder_ = pattern;
      ::setenv("XDG_STATE_HOME", pattern, 1);
    }
  }
  ~PrivateStateHome() {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  PrivateStateHome(const PrivateStateHome&) = delete;
  PrivateStateHome& operator=(const PrivateStateHome&) = delete;

 private:
  std::filesystem::path folder_;
};

}  // namespace bench
