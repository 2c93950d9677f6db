// The BRELM credentials pane: asks for the member's login and password, has the member service
// verify them when the user tries to leave, and lets the user go on only when access is granted.
//
// Everything runs on the host's main thread, in answer to a host call or a control's event. The
// pane holds nothing but weak references to its view's controls: the entries are read from the
// fields whenever they are needed.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/contract/installer_pane.h"
#include "platform/clock.h"
#include "platform/http_transport.h"
#include "verification/verification_verdict.h"

namespace pane {

// The platform services the pane runs on; the plug-in's entry point gives it the real ones.
struct PaneServices {
  platform::HttpTransport& transport;
  const platform::Clock& clock;
};

class MyInstallerPane final : public host::InstallerPane, public host::TextFieldDelegate {
 public:
  MyInstallerPane(host::PaneHost& host, PaneServices services);

  std::string title() const override;
  void didEnterPane(host::InstallerSectionDirection direction) override;
  bool shouldExitPane(host::InstallerSectionDirection direction) override;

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
  std::weak_ptr<host::TextField> brelmLogin_;
  std::weak_ptr<host::SecureTextField> brelmPassword_;
  std::weak_ptr<host::TextField> testDebug_;
  std::weak_ptr<host::TextField> needHelp_;
};

}  // namespace pane
