// An in-memory workspace for the host's tests: records every address it is asked to open, and
// says each was handed over.
#pragma once

#include <string>
#include <vector>

#include "host/contract/workspace.h"

namespace host::testing {

class RecordingWorkspace final : public Workspace {
 public:
  bool openURL(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

}  // namespace host::testing
