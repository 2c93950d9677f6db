// Test support: a keychain of the test's own, started with scripts/private-keychain, for the
// programs that a test runs: GNOME Keyring, KWallet or KeePassXC, each headless on a private
// session bus.
//
//   if (!PrivateKeychain::available()) GTEST_SKIP() << "gnome-keyring-daemon is not installed";
//   PrivateKeychain keychain;  // children started from now on use it
#pragma once

#include <optional>
#include <string>

namespace testing_support {

enum class Keychain { gnomeKeyring, kwallet, keepassxc };

// "gnome-keyring", "kwallet", "keepassxc": the script's name of it.
std::string keychainName(Keychain keychain);

class PrivateKeychain {
 public:
  // Whether that keychain's programs are installed; without them it cannot start.
  static bool available(Keychain keychain = Keychain::gnomeKeyring);

  // Starts the keychain and points this process's DBUS_SESSION_BUS_ADDRESS at it, and its
  // XDG_RUNTIME_DIR at the session's runtime folder, so that every program started afterwards
  // uses it. With `asks` (KeePassXC only), the keychain asks before
  // it hands a client an item's password and before it deletes an item; nobody answers, its
  // windows being drawn off screen, unless `display` names an X display (":5") to draw them on.
  // Throws std::runtime_error when it does not start.
  explicit PrivateKeychain(Keychain keychain = Keychain::gnomeKeyring, bool asks = false,
                           const std::string& display = {});
  // Stops it and puts the variables back as they were.
  ~PrivateKeychain();
  PrivateKeychain(const PrivateKeychain&) = delete;
  PrivateKeychain& operator=(const PrivateKeychain&) = delete;

  const std::string& busAddress() const { return busAddress_; }

  // Locks the default collection, as a keychain looks to its clients after the user locked it.
  void lockDefaultCollection() const;

  // Deletes the default collection, so that the keychain shows none, as one in which none has
  // been made yet (or KeePassXC while its database is locked). Throws std::runtime_error for a
  // keychain that would ask first (KeePassXC), or that then shows another.
  void forgetDefaultCollection() const;

  // KeePassXC's database password, to answer its unlock dialog with; empty for the others, whose
  // unlock password is not kept.
  std::string unlockPassword() const;

  // Kills the keychain's program (SIGKILL), as a keychain that crashes.
  void killKeychain() const;

  // Whether the keychain's program still runs: KeePassXC now and then ends on its own while it
  // creates an item.
  bool stillRuns() const;

  // What the keychain's program has written to its log so far (warnings, such as a prompt it
  // could not show).
  std::string keyringLog() const;

 private:
  std::string folder_;
  std::string busAddress_;
  std::optional<std::string> previousBusAddress_;
  std::optional<std::string> previousRuntimeFolder_;
};

}  // namespace testing_support
