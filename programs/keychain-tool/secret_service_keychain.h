// Internet passwords in the default collection of the session's Secret Service, the keychain of
// Linux desktops, through libsecret.
//
// An internet password is an item of the schema "org.gnome.keyring.NetworkPassword", so that
// any other client of the service finds it as this tool does. Its own label is the item label,
// and its attributes are "user" (the account), "server", "label" (the item label once more, so
// that it can be searched for by attribute), "kind" and "trusted-app-1" to "trusted-app-4". The
// secret is the password as given, of type text/plain.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "programs/keychain-tool/secret_bytes.h"

namespace keychain_tool {

// The keychain cannot be reached, has no default collection, stays locked, or refused an
// operation.
// The message is one line and holds no password.
class KeychainUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct InternetPassword {
  std::string label;
  std::string account;
  std::optional<std::string> kind;
  std::string server;
  // At most four, in order; an empty entry is kept as the empty text.
  std::vector<std::string> trustedApps;
};

struct FoundItem {
  std::string label;
  // Every attribute of the item, by name.
  std::vector<std::pair<std::string, std::string>> attributes;
  // Filled in only when asked for.
  SecretBytes password;
};

class SecretServiceKeychain {
 public:
  // Opens the default collection, and unlocks it when it is locked: the Secret Service then asks
  // the user, through its own prompt, and this waits for the answer. Throws KeychainUnavailable
  // when the collection cannot be opened, or stays locked because the user refused or no prompt
  // can be shown.
  SecretServiceKeychain();
  ~SecretServiceKeychain();
  SecretServiceKeychain(const SecretServiceKeychain&) = delete;
  SecretServiceKeychain& operator=(const SecretServiceKeychain&) = delete;

  // Removes every internet password with that label, whatever its other attributes; returns how
  // many there were.
  std::size_t deleteInternetPasswords(const std::string& label);

  // Adds a new item, leaving every existing one as it is, even one with the same attributes.
  void addInternetPassword(const InternetPassword& item, std::string_view password);

  // Every internet password with that label, oldest first.
  std::vector<FoundItem> findInternetPasswords(const std::string& label, bool withPasswords);

 private:
  void unlock();

  struct Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace keychain_tool
