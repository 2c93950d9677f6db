#include "pane/my_installer_pane.h"

#include "build_settings/build_settings.h"
#include "host/contract/bundle.h"
#include "verification/exchange.h"

namespace pane {
namespace {

constexpr const char* kTitleKey = "PaneTitle";
constexpr const char* kLoading = "Loading...";
constexpr const char* kLoginIsEmail = "BRELM Login can't be an email.";
constexpr const char* kNoticeMessage = "Security informations";
constexpr const char* kNoticeInformative = "Your credentials are securely stored in Keychain.app";
constexpr const char* kNoticeButton = "Ok";

// An address inside this library's own code, to find the bundle that holds it.
void bundleAnchor() {}

// Translates the keychain code's outcome into the host's own type. The running state has no
// counterpart here; shouldExitPane reports it itself.
host::CredentialWriteState stateOf(credentials::WriteOutcome outcome) {
  using credentials::WriteOutcome;
  using host::CredentialWriteState;
  switch (outcome) {
    case WriteOutcome::stored:
      return CredentialWriteState::stored;
    case WriteOutcome::keychainUnreachable:
      return CredentialWriteState::keychainUnreachable;
    case WriteOutcome::keychainLocked:
      return CredentialWriteState::keychainLocked;
    case WriteOutcome::refused:
      return CredentialWriteState::refused;
    case WriteOutcome::toolDidNotStart:
      return CredentialWriteState::toolDidNotStart;
    case WriteOutcome::timedOut:
      return CredentialWriteState::timedOut;
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler that
  // warns about unhandled enumerators can point out a new one.
  return CredentialWriteState::refused;
}

// The keychain runs report to the host itself, not to the pane: the last of them may end while
// the pane is being deleted.
credentials::KeychainRunOptions keychainRunOptions(host::PaneHost& host) {
  // The callbacks keep a reference to the host, so it must outlive the pane and the last run.
  credentials::KeychainRunOptions options;
  // The host keeps drawing and notes a quit meanwhile; the runs keep their order regardless.
  options.whileWaiting = [&host] { host.whileBlocked(); };
  options.log = [&host](std::string_view line) { host.log(line); };
  options.writeEnded = [&host](credentials::WriteOutcome outcome) {
    host.credentialWriteChanged(
        {stateOf(outcome), std::string(build_settings::printServerAddress)});
  };
  return options;
}

// The verdict's kind for the administrator's log; the status line says no more than its code.
const char* verdictLine(verification::VerifyOutcome outcome) {
  // The lines are fixed literals, so no part of the service's reply or of the entries can reach
  // the log this way. The codes named here match those on the status line.
  switch (outcome) {
    case verification::VerifyOutcome::granted:
      return "verdict: granted";
    case verification::VerifyOutcome::refusedByService:
      return "verdict: refused by the service";
    case verification::VerifyOutcome::replyNotJson:
      return "verdict: Code 1 (no reply, or a reply that is not JSON)";
    case verification::VerifyOutcome::accessMissing:
      return "verdict: Code 2 (a JSON object with neither \"access\" nor \"message\")";
    case verification::VerifyOutcome::replyNotObject:
      return "verdict: Code 3 (JSON whose top level is not an object)";
  }
  return "verdict: unknown";
}

}  // namespace

// PaneServices holds references, and services_ copies just those: the transport, the clock and the
// launcher must outlive the pane.
MyInstallerPane::MyInstallerPane(host::PaneHost& host, PaneServices services)
    : InstallerPane(host),
      services_(services),
      printServerItem_(services.launcher, std::string(build_settings::keychainToolPath),
                       std::string(build_settings::printServerAddress), keychainRunOptions(host)) {}

// The bundle is looked up by the address of a function in this library, so the texts come from the
// bundle holding this code and not from the host's. Without a bundle the title is the key itself.
std::string MyInstallerPane::title() const {
  const auto bundle = host::Bundle::containingAddress(reinterpret_cast<const void*>(&bundleAnchor));
  return bundle ? bundle->localizedString(kTitleKey) : kTitleKey;
}

void MyInstallerPane::didEnterPane(host::InstallerSectionDirection) {
  // Recognizers of earlier enterings stay on the label; only one of them takes a given click.
  if (const auto label = needHelp()) {
    label->addGestureRecognizer(
        std::make_shared<host::ClickGestureRecognizer>([this] { openFaq(); }));
  }
  removeStoredItem();
  _updateNextButtonState();
  entered_ = true;
}

// The direction is ignored: going back is verified like going on, and a grant stores the pair
// either way.
bool MyInstallerPane::shouldExitPane(host::InstallerSectionDirection) {
  // Set before the request because the check blocks this thread until the verdict is there.
  setStatus(kLoading);
  const auto verdict = verifyLogin(loginText(), passwordText());
  paneHost().log(verdictLine(verdict.outcome));
  if (verdict.outcome != verification::VerifyOutcome::granted) {
    setStatus(verdict.statusText);
    return false;
  }
  // The fields still hold the pair just verified: nothing else ran on this thread meanwhile.
  paneHost().credentialWriteChanged(
      {host::CredentialWriteState::running, std::string(build_settings::printServerAddress)});
  // The running state goes out before this call because storeLogin may report the end itself, as
  // when the tool cannot start. In the other order the host would hear "running" last.
  storeLogin(loginText(), passwordText());
  // A grant's text is empty, so this clears the loading text once the write has been started.
  setStatus(verdict.statusText);
  return true;
}

// Tests for emptiness alone, so a single blank counts as an entry. A control that the view has
// released makes the answer false.
bool MyInstallerPane::_entriesAreValid() const {
  // Read in place: this runs on every change, and a login can be long.
  const auto login = brelmLogin();
  if (!login || login->stringValue().empty()) return false;
  const auto password = brelmPassword();
  return password && !password->stringValue().empty();
}

void MyInstallerPane::_updateNextButtonState() { setNextEnabled(_entriesAreValid()); }

verification::VerificationVerdict MyInstallerPane::verifyLogin(const std::string& login,
                                                               const std::string& password) const {
  // A failed request arrives as nullopt and is judged like a reply that is not JSON, so there is
  // no separate error path.
  return verdictForReply(
      getDataFrom(std::string(build_settings::authEndpointUrl), bodyForLogin(login, password)));
}

std::string MyInstallerPane::bodyForLogin(const std::string& login,
                                          const std::string& password) const {
  return verification::bodyForLogin(login, password);
}

std::optional<std::string> MyInstallerPane::getDataFrom(const std::string& url,
                                                        const std::string& body) const {
  const verification::ExchangeServices exchange{services_.transport, services_.clock,
                                                build_settings::tokenMultiplier};
  return verification::getDataFrom(exchange, url, body);
}

verification::VerificationVerdict MyInstallerPane::verdictForReply(
    const std::optional<std::string>& reply) const {
  return verification::verdictForReply(reply);
}

void MyInstallerPane::hostIsIdle() {
  printServerItem_.reapEndedRun();
  // The automation mode answers at once and keeps its start light: it prepares only once the
  // pane is shown, after its answer to the entering and before the first exit check.
  if (entered_ || paneHost().preparesWhenIdle()) services_.transport.prepare();
}

void MyInstallerPane::removeStoredItem() { printServerItem_.removeStoredItem(); }

void MyInstallerPane::storeLogin(const std::string& login, const std::string& password) {
  printServerItem_.storeLogin(login, password);
}

// The notification is ignored because the rule concerns the login whichever field changed. Typing
// in the password field therefore brings the refusal back if the login still holds an at sign.
void MyInstallerPane::controlTextDidChange(const host::Notification&) {
  const auto login = brelmLogin();
  if (login && login->find('@') != std::string::npos) {
    setNextEnabled(false);
    setStatus(kLoginIsEmail);
  } else {
    // Also removes the message of an earlier refused check, which no longer describes the entries.
    setStatus("");
    _updateNextButtonState();
  }
}

void MyInstallerPane::openFaq() {
  const std::string url(build_settings::helpPageUrl);
  paneHost().log("help page: opening " + url);
  // The outcome goes to the log alone; the status line and Continue stay as they were.
  const bool opened = paneHost().workspace().openURL(url);
  paneHost().log(opened ? "help page: handed to the browser"
                        : "help page: not opened: nothing on this computer could open it");
}

void MyInstallerPane::infos(host::Control&) {
  host::Alert alert;
  alert.messageText = kNoticeMessage;
  alert.informativeText = kNoticeInformative;
  alert.addButtonWithTitle(kNoticeButton);
  paneHost().alertPresenter().runModal(alert);
}

// Returns false for an unknown outlet name or a control of the wrong type, and then stores
// nothing.
bool MyInstallerPane::connectOutlet(std::string_view outlet,
                                    const std::shared_ptr<host::Control>& control) {
  auto field = std::dynamic_pointer_cast<host::TextField>(control);
  if (outlet == "brelmPassword") {
    // The password outlet insists on a secure field: a plain text field is turned down here
    // although the cast above accepts it.
    auto secure = std::dynamic_pointer_cast<host::SecureTextField>(control);
    if (secure) setBrelmPassword(secure);
    return secure != nullptr;
  }
  if (!field) return false;
  if (outlet == "brelmLogin") {
    setBrelmLogin(field);
  } else if (outlet == "testDebug") {
    setTestDebug(field);
  } else if (outlet == "needHelp") {
    setNeedHelp(field);
  } else {
    return false;
  }
  return true;
}

// An unknown name gives an empty action. The one for "infos" holds a bare `this`, so the button
// must not call it after the pane is gone.
host::Button::Action MyInstallerPane::action(std::string_view name) {
  if (name == "infos") return [this](host::Control& sender) { infos(sender); };
  return {};
}

std::string MyInstallerPane::loginText() const {
  const auto field = brelmLogin();
  return field ? field->stringValue() : std::string();
}

std::string MyInstallerPane::passwordText() const {
  const auto field = brelmPassword();
  return field ? field->stringValue() : std::string();
}

// The status line is the control connected as testDebug. The method can be const because it
// changes that control and not the pane; without the control the text is dropped.
void MyInstallerPane::setStatus(std::string text) const {
  if (const auto field = testDebug()) field->setStringValue(std::move(text));
}

}  // namespace pane
