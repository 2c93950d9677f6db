// Test support: a keychain of the test's own, started with scripts/private-keychain, for the
// programs that a test runs.
//
//   if (!PrivateKeychain::available()) GTEST_SKIP() << "gnome-keyring-daemon is not installed";
//   PrivateKeychain keychain;  // children started from now on use it
#pragma once

#include <optional>
#include <string>

namespace testing_support {

class PrivateKeychain {
 public:
  // Whether gnome-keyring-daemon is installed; without it no private keychain can start.
  static bool available();

  // Starts the keychain and points this process's DBUS_SESSION_BUS_ADDRESS at it, so that every
  // program started afterwards uses it. Throws std::runtime_error when it does not start.
  PrivateKeychain();
  // Stops it and puts the variable back as it was.
  ~PrivateKeychain();
  PrivateKeychain(const PrivateKeychain&) = delete;
  PrivateKeychain& operator=(const PrivateKeychain&) = delete;

  const std::string& busAddress() const { return busAddress_; }

  // Locks the default collection, as a keychain looks to its clients after the user locked it.
  void lockDefaultCollection() const;

  // What the keyring daemon has written to its log so far (warnings, such as a prompt it could
  // not show).
  std::string keyringLog() const;

 private:
  std::string folder_;
  std::string busAddress_;
  std::optional<std::string> previousBusAddress_;
};

}  // namespace testing_support
