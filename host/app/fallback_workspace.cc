#include "host/app/fallback_workspace.h"

namespace host {

FallbackWorkspace::FallbackWorkspace(Workspace& platform, AlertPresenter& alertPresenter)
    : platform_(platform), alertPresenter_(alertPresenter) {}

bool FallbackWorkspace::openURL(const std::string& url) {
  if (platform_.openURL(url)) return true;
  Alert notice{kMessageText, std::string(kInformativeText) + " " + url, {}};
  notice.addButtonWithTitle("OK");
  alertPresenter_.runModal(notice);
  return false;
}

}  // namespace host
