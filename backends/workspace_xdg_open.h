// The host's workspace on the desktop's opener: hands an address to `xdg-open`, which passes it
// to the user's preferred browser.
//
// The opener runs as a process of its own, started through the process launcher with the
// address as its one argument (no shell), its output on /dev/null so that it cannot write over
// a terminal window. Over SSH or without a browser it finds nothing to open the page with and
// says so only by its exit status, so that is waited for, a few seconds at most: on a desktop the
// opener hands the address over and ends at once, while without one it may run the browser itself
// and stay until the browser ends. An opener still going then is taken as having opened the page,
// and a helper thread reaps it when it ends.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "host/contract/workspace.h"
#include "platform/process_launcher.h"

namespace backends {

inline constexpr const char* kXdgOpenPath = "/usr/bin/xdg-open";

class XdgOpenWorkspace final : public host::Workspace {
 public:
  static constexpr std::chrono::milliseconds kOpenerWait{5000};

  // `opener` is the absolute path of the program handed each address; `wait` how long its exit
  // status is waited for.
  explicit XdgOpenWorkspace(std::shared_ptr<platform::ProcessLauncher> launcher,
                            std::string opener = kXdgOpenPath,
                            std::chrono::milliseconds wait = kOpenerWait);

  // True when the opener ended with status 0 within the wait, or is still going after it. False
  // when it ended otherwise (it found no way to open the page), when it cannot be started, and,
  // with nothing started, for text that is not an absolute URL (a scheme, then ':').
  bool openURL(const std::string& url) override;

 private:
  std::shared_ptr<platform::ProcessLauncher> launcher_;
  std::string opener_;
  std::chrono::milliseconds wait_;
};

// True for "scheme:rest" where the scheme is a letter followed by letters, digits, '+', '-'
// or '.', and something follows the colon. Anything else, a leading '-' above all, could be
// taken by the opener as an option or a local file.
bool isAbsoluteUrl(const std::string& text);

}  // namespace backends
