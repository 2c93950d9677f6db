// A small in-memory pane for the host's own tests: records what the host does to it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/app/view_loader.h"
#include "host/contract/installer_pane.h"

namespace host::testing {

// The controls of the BRELM pane's view, by the same ids, so host code meets the real shape.
inline constexpr const char* kTestViewDescription = R"({
  "size": {"width": 40, "height": 8},
  "controls": [
    {"class": "TextField", "id": "login", "outlet": "login", "delegate": "owner", "frame": [0,0,20,1]},
    {"class": "SecureTextField", "id": "password", "outlet": "password", "delegate": "owner",
     "frame": [0,1,20,1]},
    {"class": "Label", "id": "status", "outlet": "status", "frame": [0,2,40,1]},
    {"class": "Label", "id": "needHelp", "text": "Help", "frame": [0,3,10,1]},
    {"class": "Button", "id": "info", "title": "i", "action": "infos", "frame": [30,3,3,1]}
  ]
})";

class TestPane final : public InstallerPane, public TextFieldDelegate {
 public:
  using InstallerPane::InstallerPane;

  std::string title() const override { return titleText; }
  void didEnterPane(InstallerSectionDirection direction) override {
    entered.push_back(direction);
    setNextEnabled(nextEnabledOnEnter);
  }
  // Waits once through the host, as an exchange does, between "checking" and the answer.
  bool shouldExitPane(InstallerSectionDirection direction) override {
    exitAsked.push_back(direction);
    if (auto field = status.lock()) field->setStringValue("checking");
    paneHost().whileBlocked();
    if (auto field = status.lock()) field->setStringValue(exitAnswer ? "" : "refused");
    if (exitAnswer && writeEndsAs) {
      paneHost().credentialWriteChanged({CredentialWriteState::running, kServer});
      writeRunning = true;
    }
    return exitAnswer;
  }
  void hostIsIdle() override {
    if (!writeRunning) return;
    writeRunning = false;
    paneHost().credentialWriteChanged({*writeEndsAs, kServer});
  }
  void controlTextDidChange(const Notification& notification) override {
    ++changeCount;
    if (keepsChangedTexts) {
      changes.push_back(static_cast<TextField*>(notification.object)->stringValue());
    }
  }

  bool connectOutlet(std::string_view outlet, const std::shared_ptr<Control>& control) override {
    if (outlet != "login" && outlet != "password" && outlet != "status") return false;
    if (outlet == "status") status = std::dynamic_pointer_cast<TextField>(control);
    return true;
  }
  Button::Action action(std::string_view name) override {
    if (name != "infos") return {};
    return [this](Control&) {
      Alert alert{"Heading", "Details", {}};
      alert.addButtonWithTitle("Ok");
      paneHost().alertPresenter().runModal(alert);
      ++alertsClosed;
    };
  }
  TextFieldDelegate* textFieldDelegate() override { return this; }

  std::string titleText = "Test Pane";
  static constexpr const char* kServer = "192.0.2.7";
  // When set, a granted exit reports a keychain write, running, and the host's next idle turn
  // reports it ended this way.
  std::optional<CredentialWriteState> writeEndsAs;
  bool writeRunning = false;
  bool nextEnabledOnEnter = true;
  bool exitAnswer = true;
  std::vector<InstallerSectionDirection> entered;
  std::vector<InstallerSectionDirection> exitAsked;
  // Off for edits so long that keeping every text they pass through would not fit in memory.
  bool keepsChangedTexts = true;
  std::vector<std::string> changes;
  std::size_t changeCount = 0;
  int alertsClosed = 0;
  std::weak_ptr<TextField> status;
};

}  // namespace host::testing
