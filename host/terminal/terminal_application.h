// The toolkit's application object for the installer window: input handled in the order it came,
// the quit signals looked at on every turn of the event loop, and the pane let take in what has
// ended beside the host (its keychain runs) whenever the loop is about to wait.
//
// The toolkit reads what is waiting on the terminal in one go and then hands it out: every key to
// the widget that had the focus when the read began, and every mouse event after all the keys.
// A burst such as "login Tab password Enter" from an auto-typing tool would put the password in
// the login field. Here each key goes to the widget that has the focus when its turn comes, and a
// mouse event is handled after the keys before it and before the keys after it.
#pragma once

#include <functional>

#include "host/app/installer.h"
#include "host/terminal/finalcut.h"

namespace host::terminal {

class TerminalApplication final : public finalcut::FApplication {
 public:
  TerminalApplication(const int& argc, char* argv[], Installer& installer);

  // More to do on each turn of the event loop where the host is idle, after the pane's turn; it
  // may open a notice, whose own loop turns too.
  void setIdleWork(std::function<void()> work) { idleWork_ = std::move(work); }

 private:
  // Every key not taken on its way up from the widget it was sent to passes here first, before
  // it is delivered as a key press.
  void onKeyDown(finalcut::FKeyEvent* event) override;
  void processExternalUserEvent() override;

  Installer& installer_;
  std::function<void()> idleWork_;
};

}  // namespace host::terminal
