// The host's workspace on the desktop's opener: hands an address to `xdg-open`, which passes it
// to the user's preferred browser.
//
// The opener runs as a process of its own, started through the process launcher with the
// address as its one argument (no shell), its output on /dev/null so that it cannot write over
// a terminal window. Nobody waits for it: a helper thread reaps it when it ends.
#pragma once

#include <memory>
#include <string>

#include "host/contract/workspace.h"
#include "platform/process_launcher.h"

namespace backends {

inline constexpr const char* kXdgOpenPath = "/usr/bin/xdg-open";

class XdgOpenWorkspace final : public host::Workspace {
 public:
  // `opener` is the absolute path of the program handed each address.
  explicit XdgOpenWorkspace(std::shared_ptr<platform::ProcessLauncher> launcher,
                            std::string opener = kXdgOpenPath);

  // True once the opener is running with the address. False, with nothing started, for text
  // that is not an absolute URL (a scheme, then ':'), or when the opener cannot be started.
  bool openURL(const std::string& url) override;

 private:
  std::shared_ptr<platform::ProcessLauncher> launcher_;
  std::string opener_;
};

// True for "scheme:rest" where the scheme is a letter followed by letters, digits, '+', '-'
// or '.', and something follows the colon. Anything else, a leading '-' above all, could be
// taken by the opener as an option or a local file.
bool isAbsoluteUrl(const std::string& text);

}  // namespace backends
