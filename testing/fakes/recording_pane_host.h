// The host side of a pane, in memory: records the Continue button, opened pages, alerts, the
// while-blocked calls, the log and the keychain write's reports, and answers every alert at
// once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/contract/installer_pane.h"

namespace fakes {

class RecordingPaneHost final : public host::PaneHost, host::Workspace, host::AlertPresenter {
 public:
  void setNextEnabled(bool enabled) override {
    nextEnabled.push_back(enabled);
    if (events != nullptr) events->push_back(enabled ? "continue on" : "continue off");
  }
  host::Workspace& workspace() override { return *this; }
  host::AlertPresenter& alertPresenter() override { return *this; }
  bool openURL(const std::string& url) override {
    opened.push_back(url);
    return openSucceeds;
  }
  std::size_t runModal(const host::Alert& alert) override {
    alerts.push_back(alert);
    return 0;
  }

  bool whileBlocked() override {
    ++whileBlockedCalls;
    return whileBlockedAnswer;
  }
  void log(std::string_view line) override { logged.emplace_back(line); }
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
  std::vector<std::string> logged;
  std::vector<host::CredentialWrite> writes;
  bool openSucceeds = true;
  bool prepares = false;  // as the automation mode does
  // When set, each setting of Continue is also noted there, beside a test's other events.
  std::vector<std::string>* events = nullptr;
};

}  // namespace fakes
