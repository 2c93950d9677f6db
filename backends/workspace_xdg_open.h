// The host's workspace on the desktop's opener: hands an address to `xdg-open`, which passes it
// to the user's preferred browser, and watches how the opener ends without waiting for it.
//
// The opener runs as a process of its own, started through the process launcher with the
// address as its one argument (no shell), its output on /dev/null so that it cannot write over
// a terminal window. Over SSH or without a browser it finds nothing to open the page with and
// says so only by its exit status. On a desktop it hands the address over and ends at once, but
// without one it may run the browser itself and stay until the browser ends: so openURL answers
// as soon as the opener runs, and endedInFailure tells later of the openers that failed. Openers
// still going when the workspace goes are reaped by a helper thread when they end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/contract/workspace.h"
#include "platform/process_launcher.h"

namespace backends {

inline constexpr const char* kXdgOpenPath = "/usr/bin/xdg-open";

class XdgOpenWorkspace final : public host::WatchedWorkspace {
 public:
  // `opener` is the absolute path of the program handed each address.
  explicit XdgOpenWorkspace(std::shared_ptr<platform::ProcessLauncher> launcher,
                            std::string opener = kXdgOpenPath);
  ~XdgOpenWorkspace() override;
  XdgOpenWorkspace(const XdgOpenWorkspace&) = delete;
  XdgOpenWorkspace& operator=(const XdgOpenWorkspace&) = delete;

  // True as soon as the opener runs with the address, without waiting for its end. False when
  // it cannot be started, and, with nothing started, for text that is not an absolute URL (a
  // scheme, then ':').
  bool openURL(const std::string& url) override;

  // The addresses whose opener has ended otherwise than with status 0 since the last call.
  std::vector<std::string> endedInFailure() override;

 private:
  struct Running {
    platform::StartedProcess process;
    std::string url;
  };

  std::shared_ptr<platform::ProcessLauncher> launcher_;
  std::string opener_;
  std::vector<Running> running_;
};

// True for "scheme:rest" where the scheme is a letter followed by letters, digits, '+', '-'
// or '.', and something follows the colon. Anything else, a leading '-' above all, could be
// taken by the opener as an option or a local file.
bool isAbsoluteUrl(const std::string& text);

}  // namespace backends
