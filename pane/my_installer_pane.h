// The BRELM credentials pane: asks for the member's login and password, has the member service
// verify them when the user tries to leave, lets the user go on only when access is granted, and
// then stores the pair in the keychain for the print server.
//
// Everything runs on the host's main thread, in answer to a host call or a control's event. The
// pane holds weak references to its view's controls, whose texts are read whenever they are
// needed, and the print-server item's operations, which keep the keychain runs in order and tell
// the host how the write of each grant ended (PaneHost::credentialWriteChanged).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "credentials/print_server_item.h"
#include "host/contract/installer_pane.h"
#include "platform/clock.h"
#include "platform/http_transport.h"
#include "platform/process_launcher.h"
#include "verification/verification_verdict.h"

namespace pane {

// The platform services the pane runs on; the plug-in's entry point gives it the real ones.
struct PaneServices {
  platform::HttpTransport& transport;
  const platform::Clock& clock;
  platform::ProcessLauncher& launcher;
};

class MyInstallerPane final : public host::InstallerPane, public host::TextFieldDelegate {
 public:
  MyInstallerPane(host::PaneHost& host, PaneServices services);

  std::string title() const override;
  void didEnterPane(host::InstallerSectionDirection direction) override;
  bool shouldExitPane(host::InstallerSectionDirection direction) override;
  // Reaps a keychain run that has ended, and readies the transport when the host leaves time.
  void hostIsIdle() override;

  // Outlets: each getter gives the control, or nothing once the view has released it.
  std::shared_ptr<host::TextField> brelmLogin() const { return brelmLogin_.lock(); }
  std::shared_ptr<host::SecureTextField> brelmPassword() const { return brelmPassword_.lock(); }
  std::shared_ptr<host::TextField> testDebug() const { return testDebug_.lock(); }
  std::shared_ptr<host::TextField> needHelp() const { return needHelp_.lock(); }
  void setBrelmLogin(const std::shared_ptr<host::TextField>& control) { brelmLogin_ = control; }
  void setBrelmPassword(const std::shared_ptr<host::SecureTextField>& control) {
    brelmPassword_ = control;
  }
  void setTestDebug(const std::shared_ptr<host::TextField>& control) { testDebug_ = control; }
  void setNeedHelp(const std::shared_ptr<host::TextField>& control) { needHelp_ = control; }

  // Continue gating.
  bool _entriesAreValid() const;
  void _updateNextButtonState();

  // The verification exchange.
  verification::VerificationVerdict verifyLogin(const std::string& login,
                                                const std::string& password) const;
  std::string bodyForLogin(const std::string& login, const std::string& password) const;
  std::optional<std::string> getDataFrom(const std::string& url, const std::string& body) const;
  verification::VerificationVerdict verdictForReply(const std::optional<std::string>& reply) const;

  // The print server's item in the keychain; neither waits for its own tool run.
  void removeStoredItem();
  void storeLogin(const std::string& login, const std::string& password);

  // The login rule: runs on every change the user makes to either entry field.
  void controlTextDidChange(const host::Notification& notification) override;

  // The help label's click action: opens the printers help page.
  void openFaq();
  // The info button's action: the notice on where the credentials are kept.
  void infos(host::Control& sender);

  // The view description connects to these.
  bool connectOutlet(std::string_view outlet,
                     const std::shared_ptr<host::Control>& control) override;
  host::Button::Action action(std::string_view name) override;
  host::TextFieldDelegate* textFieldDelegate() override { return this; }

 private:
  // A control the view no longer has reads as empty and takes no text.
  std::string loginText() const;
  std::string passwordText() const;
  void setStatus(std::string text) const;

  PaneServices services_;
  credentials::PrintServerItem printServerItem_;
  std::weak_ptr<host::TextField> brelmLogin_;
  std::weak_ptr<host::SecureTextField> brelmPassword_;
  std::weak_ptr<host::TextField> testDebug_;
  std::weak_ptr<host::TextField> needHelp_;
  bool entered_ = false;  // shown at least once: its exit check may come at any moment
};

}  // namespace pane
