// The host's workspace for a window: the platform's, and when that cannot open an address (over
// SSH, or with no browser), a notice that shows the address, so that the user can open it
// elsewhere.
//
// The caller still learns that nothing was opened. Built on the contract's interfaces alone, so
// that every window (terminal or graphical) shows the notice through its own alert presenter.
#pragma once

#include <string>

#include "host/contract/alert.h"
#include "host/contract/workspace.h"

namespace host {

class FallbackWorkspace final : public Workspace {
 public:
  // The notice's texts, in the user's language (host::translated).
  static const char* messageText();
  static const char* informativeText();

  // Both are used for the life of this object.
  FallbackWorkspace(Workspace& platform, AlertPresenter& alertPresenter);

  // The platform's answer; when it is false, the notice has been shown and dismissed first.
  bool openURL(const std::string& url) override;
  // The notice for an address the platform took but could not open after all (an opener that
  // failed once openURL had answered); returns once it is dismissed.
  void showUnopened(const std::string& url);

 private:
  Workspace& platform_;
  AlertPresenter& alertPresenter_;
};

}  // namespace host
