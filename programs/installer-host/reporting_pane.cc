// A pane bundle for the windows' tests of the summary, standing in for the BRELM pane once it
// has been granted: every exit is granted, the keychain write is reported as running, and the
// host's idle turns (or the pane's deletion) report it ended, half a second later, as the login
// names it ("stored",
// "unreachable", "locked", "refused", "missing", "timeout"; anything else is refused). The
// windows' part is then what they make of each report.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "host/contract/plugin_abi.h"

namespace {

using host::CredentialWriteState;

constexpr const char* kServer = "198.51.100.23";

CredentialWriteState stateNamed(const std::string& name) {
  if (name == "stored") return CredentialWriteState::stored;
  if (name == "unreachable") return CredentialWriteState::keychainUnreachable;
  if (name == "locked") return CredentialWriteState::keychainLocked;
  if (name == "missing") return CredentialWriteState::toolDidNotStart;
  if (name == "timeout") return CredentialWriteState::timedOut;
  return CredentialWriteState::refused;
}

class ReportingPane final : public host::InstallerPane, public host::TextFieldDelegate {
 public:
  using InstallerPane::InstallerPane;
  // As the BRELM pane waits for its last keychain run: the end is told before the pane goes.
  ~ReportingPane() override {
    if (ending_) paneHost().credentialWriteChanged({*ending_, kServer});
  }

  std::string title() const override { return "Reporting Account"; }
  void didEnterPane(host::InstallerSectionDirection) override { setNextEnabled(true); }

  bool shouldExitPane(host::InstallerSectionDirection) override {
    const auto login = login_.lock();
    ending_ = stateNamed(login ? login->stringValue() : std::string());
    endsAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    paneHost().credentialWriteChanged({CredentialWriteState::running, kServer});
    return true;
  }

  void hostIsIdle() override {
    if (!ending_ || std::chrono::steady_clock::now() < endsAt_) return;
    const auto state = *ending_;
    ending_.reset();
    paneHost().credentialWriteChanged({state, kServer});
  }

  bool connectOutlet(std::string_view outlet,
                     const std::shared_ptr<host::Control>& control) override {
    if (outlet == "brelmLogin") login_ = std::dynamic_pointer_cast<host::TextField>(control);
    return true;
  }
  host::Button::Action action(std::string_view) override {
    return [](host::Control&) {};
  }
  host::TextFieldDelegate* textFieldDelegate() override { return this; }
  void controlTextDidChange(const host::Notification&) override {}

 private:
  std::weak_ptr<host::TextField> login_;
  std::optional<CredentialWriteState> ending_;
  std::chrono::steady_clock::time_point endsAt_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) host::InstallerPane* InstallerPluginCreatePane(
    host::PaneHost* host) {
  return host != nullptr ? new ReportingPane(*host) : nullptr;
}
