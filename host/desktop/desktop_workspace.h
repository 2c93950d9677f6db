// The graphical window's workspace: hands an address to the desktop's opener (xdg-open) and
// watches how it ends, so that the window can say when nothing opened the page.
//
// The opener runs as a process of its own, with the address as its one argument (no shell) and
// its output on /dev/null. Qt's event loop learns of its end through a pidfd and reaps it then;
// one still running when the window goes is left to finish on its own (a browser it started
// stays open).
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/contract/workspace.h"

namespace host::desktop {

inline constexpr const char* kDesktopOpener = "/usr/bin/xdg-open";

class DesktopWorkspace final : public Workspace {
 public:
  // `opener` is the absolute path of the program handed each address.
  explicit DesktopWorkspace(std::string opener = kDesktopOpener);
  ~DesktopWorkspace() override;
  DesktopWorkspace(const DesktopWorkspace&) = delete;
  DesktopWorkspace& operator=(const DesktopWorkspace&) = delete;

  // Called with the address when the opener cannot start or ends with a failure.
  void setFailureHandler(std::function<void(const std::string& url)> handler) {
    failureHandler_ = std::move(handler);
  }

  // True once the opener runs with the address; false, with the failure handler told, when it
  // cannot start or the text is no absolute URL.
  bool openURL(const std::string& url) override;

 private:
  struct Running;
  void finished(Running& run);
  void failed(const std::string& url);

  std::string opener_;
  std::function<void(const std::string&)> failureHandler_;
  std::vector<std::unique_ptr<Running>> running_;
};

}  // namespace host::desktop
