/*
 * Asks the platform to open an address and, on a false answer, runs a modal notice through the
 * alert presenter before returning that same answer.
 */
#include "host/app/fallback_workspace.h"

#include "host/app/translation.h"

namespace host {

const char* FallbackWorkspace::messageText() {
  return host::translated("The page could not be opened");
}

const char* FallbackWorkspace::informativeText() {
  return host::translated(
      "Nothing on this computer could open it. You can open this address in a browser elsewhere:");
}

FallbackWorkspace::FallbackWorkspace(Workspace& platform, AlertPresenter& alertPresenter)
    : platform_(platform), alertPresenter_(alertPresenter) {}

bool FallbackWorkspace::openURL(const std::string& url) {
  if (platform_.openURL(url)) return true;
  showUnopened(url);
  return false;
}

void FallbackWorkspace::showUnopened(const std::string& url) {
  // The address is joined on after translation, so it is shown exactly as given and can never
  // alter the lookup of the text.
  Alert notice{messageText(), std::string(informativeText()) + " " + url, {}};
  notice.addButtonWithTitle(host::translated("OK"));
  alertPresenter_.runModal(notice);
}

}  // namespace host
