// The installer's pane contract: what a plug-in pane overrides and what the host offers it.
//
// The host creates the pane through the bundle's factory (plugin_abi.h), builds its view from the
// bundle's view description, connects the controls through the pane's ViewOwner side, and then
// drives it on the host's main thread: title, didEnterPane each time the pane is shown,
// shouldExitPane each time the user tries to leave it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/contract/alert.h"
#include "host/contract/controls.h"
#include "host/contract/workspace.h"

namespace host {

// Which way the user moves; a signed 64-bit integer, as the host passes it.
using InstallerSectionDirection = std::int64_t;
inline constexpr InstallerSectionDirection InstallerDirectionForward = 0;
inline constexpr InstallerSectionDirection InstallerDirectionBackward = 1;

// What became of the keychain write that a granted exit started, as far as it is known.
enum class CredentialWriteState {
  running,              // started, or waiting for the keychain run before it
  stored,               // the keychain holds the login and password
  keychainUnreachable,  // no keychain answers in this session
  keychainLocked,       // the keychain stays locked: nobody could or did unlock it
  refused,              // the keychain would not take the item
  toolDidNotStart,      // the keychain tool could not be started
  timedOut,             // the keychain did not answer within the run's bound
};

struct CredentialWrite {
  CredentialWriteState state = CredentialWriteState::running;
  // The print server the item is stored for.
  std::string serverAddress;
};

// What the host offers a pane.
class PaneHost {
 public:
  virtual void setNextEnabled(bool enabled) = 0;
  virtual Workspace& workspace() = 0;
  virtual AlertPresenter& alertPresenter() = 0;

  // Called again and again, a few tens of milliseconds apart at most, while a service the pane
  // called holds the host's main thread (the exit check's exchange). The host may repaint and
  // answer its window system here, but delivers no user input to the pane. Returns false once the
  // user has quit the installer: the service then gives up as soon as it can, as if it failed.
  virtual bool whileBlocked() { return true; }

  // One line for the administrator's log (installer-host --log); never holds a secret.
  virtual void log(std::string_view line) { (void)line; }

  // Told on the host's main thread when a granted exit starts its keychain write (state running)
  // and again once that write has ended, whichever way; the host's summary says what became of
  // it. A host that does not show it need not listen.
  virtual void credentialWriteChanged(const CredentialWrite& write) { (void)write; }

  // Whether the pane may use the host's idle turns (InstallerPane::hostIsIdle) to prepare what
  // its exit check will need, such as loading its transport, before it is shown: true in the
  // windows, whose user takes seconds to reach the pane; false in the automation mode, which
  // keeps its start light and lets the pane prepare only on the idle turns after it is shown.
  virtual bool preparesWhenIdle() const { return false; }

 protected:
  ~PaneHost() = default;
};

// The side of an object that a view description connects to: outlets by name, actions by name,
// and the delegate of text fields.
class ViewOwner {
 public:
  // Records the control for the named outlet; false when there is no such outlet or the control
  // is of the wrong kind.
  virtual bool connectOutlet(std::string_view outlet, const std::shared_ptr<Control>& control) = 0;
  // The named action, or an empty function when there is none.
  virtual Button::Action action(std::string_view name) = 0;
  // The object that becomes the delegate of text fields that name "owner" as theirs.
  virtual TextFieldDelegate* textFieldDelegate() = 0;

 protected:
  ~ViewOwner() = default;
};

class InstallerPane : public ViewOwner {
 public:
  explicit InstallerPane(PaneHost& host) : host_(host) {}
  virtual ~InstallerPane() = default;
  InstallerPane(const InstallerPane&) = delete;
  InstallerPane& operator=(const InstallerPane&) = delete;

  virtual std::string title() const;
  virtual void didEnterPane(InstallerSectionDirection direction);
  virtual bool shouldExitPane(InstallerSectionDirection direction);

  // Called by the host on its main thread each time it is about to wait for the user: on every
  // turn of a window's event loop (a few times a second at least while the window is open), and
  // before each line the automation mode waits for. Lets the pane take in the end of work it
  // started beside the host (a keychain run that has ended is reaped here) without a thread or a
  // timer of its own. Returns at once.
  virtual void hostIsIdle() {}

  void setNextEnabled(bool enabled) { host_.setNextEnabled(enabled); }

  bool connectOutlet(std::string_view, const std::shared_ptr<Control>&) override { return false; }
  Button::Action action(std::string_view) override { return {}; }
  TextFieldDelegate* textFieldDelegate() override { return nullptr; }

 protected:
  PaneHost& paneHost() const { return host_; }

 private:
  PaneHost& host_;
};

}  // namespace host
