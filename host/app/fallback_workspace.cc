#include "host/app/fallback_workspace.h"

#include "host/app/translation.h"

namespace host {

FallbackWorkspace::FallbackWorkspace(Workspace& platform, AlertPresenter& alertPresenter)
    : platform_(platform), alertPresenter_(alertPresenter) {}

bool FallbackWorkspace::openURL(const std::string& url) {
  if (platform_.openURL(url)) return true;
  Alert notice{host::translated("The page could not be opened"),
               std::string(host::translated("Nothing on this computer could open it. You can open "
                                            "this address in a browser elsewhere:")) +
                   " " + url,
               {}};
  notice.addButtonWithTitle(host::translated("OK"));
  alertPresenter_.runModal(notice);
  return false;
}

}  // namespace host
