#include "host/app/fallback_workspace.h"

namespace host {

FallbackWorkspace::FallbackWorkspace(Workspace& platform, AlertPresenter& alertPresenter)
    : platform_(platform), alertPresenter_(alertPresenter) {}

bool FallbackWorkspace::openURL(const std::string& url) {
  if (platform_.openURL(url)) return true;
  showUnopened(url);
  return false;
}

void FallbackWorkspace::showUnopened(const std::string& url) {
  Alert notice{kMessageText, std::string(kInformativeText) + " " + url, {}};
  notice.addButtonWithTitle("OK");
  alertPresenter_.runModal(notice);
}

}  // namespace host
