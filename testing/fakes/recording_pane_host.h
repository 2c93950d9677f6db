// The host side of a pane, in memory: records the Continue button, opened pages, alerts, the
// while-blocked calls, the log and the keychain write's reports, and answers every alert at
// once.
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

  bool whileBlocked() override {
    ++whileBlockedCalls;
    return whileBlockedAnswer;
  }
  void log(std::string_view line) override { logLines.emplace_back(line); }
  void credentialWriteChanged(const host::CredentialWrite& write) override {
    writes.push_back(write);
  }
  bool preparesWhenIdle() const override { return prepares; }

  bool continueEnabled() const { return !nextEnabled.empty() && nextEnabled.back(); }

  std::vector<bool> nextEnabled;
  std::vector<std::string> opened;
  std::vector<host::Alert> alerts;
  int whileBlockedCalls = 0;
  bool whileBlockedAnswer = true;
  std::vector<std::string> logLines;
  std::vector<host::CredentialWrite> writes;
  bool prepares = false;  // as the automation mode does
};

}  // namespace fakes
