// The host side of a pane, in memory: records the Continue button, opened pages and alerts, and
// answers every alert at once.
#pragma once

#include <string>
#include <vector>

#include "host/contract/installer_pane.h"

namespace fakes {

class RecordingPaneHost final : public host::PaneHost, host::Workspace, host::AlertPresenter {
 public:
  void setNextEnabled(bool enabled) override { nextEnabled.push_back(enabled); }
  host::Workspace& workspace() override { return *this; }
  host::AlertPresenter& alertPresenter() override { return *this; }
  bool openURL(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  std::size_t runModal(const host::Alert& alert) override {
    alerts.push_back(alert);
    return 0;
  }

  bool preparesWhenIdle() const override { return prepares; }

  bool continueEnabled() const { return !nextEnabled.empty() && nextEnabled.back(); }

  std::vector<bool> nextEnabled;
  std::vector<std::string> opened;
  std::vector<host::Alert> alerts;
  bool prepares = false;  // as the automation mode does
};

}  // namespace fakes
