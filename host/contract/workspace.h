// Opens addresses in the user's default applications, as the host provides it.
#pragma once

#include <string>

namespace host {

class Workspace {
 public:
  virtual ~Workspace() = default;
  // Hands the address to the user's default browser; true when it was handed over.
  virtual bool openURL(const std::string& url) = 0;
};

}  // namespace host
