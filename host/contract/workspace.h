// Opens addresses in the user's default applications, as the host provides it.
#pragma once

#include <string>
#include <vector>

namespace host {

class Workspace {
 public:
  virtual ~Workspace() = default;
  // Hands the address to the user's default browser; true when it was handed over.
  virtual bool openURL(const std::string& url) = 0;
};

// A workspace whose opener goes on after openURL has answered: whether the page opened is known
// only once the opener has ended. The host looks for that each time it is about to wait for the
// user, so that nothing waits for a browser.
class WatchedWorkspace : public Workspace {
 public:
  // Reaps the openers that have ended, without waiting for any, and gives the addresses of those
  // that found no way to open their page. Each is told once.
  virtual std::vector<std::string> endedInFailure() = 0;
};

}  // namespace host
