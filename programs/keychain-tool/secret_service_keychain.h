// Internet passwords in the default collection of the session's Secret Service, the keychain of
// Linux desktops, through libsecret.
//
// An internet password is an item of the schema "org.gnome.keyring.NetworkPassword", so that
// any other client of the service finds it as this tool does. Its own label is the item label,
// and its attributes are "user" (the account), "server", "label" (the item label once more, so
// that it can be searched for by attribute), "kind" and "trusted-app-1" to "trusted-app-4". The
// secret is the password as given, of type text/plain.
//
// Every call to the service is bounded (TimeBounds); each failure is a KeychainError.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "programs/keychain-tool/call_watchdog.h"
#include "programs/keychain-tool/keychain_error.h"
#include "programs/keychain-tool/secret_bytes.h"
#include "programs/keychain-tool/time_bounds.h"

typedef struct _SecretItem SecretItem;

namespace keychain_tool {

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
  // the user, through its own question, and this waits for the answer.
  explicit SecretServiceKeychain(TimeBounds bounds);
  ~SecretServiceKeychain();
  SecretServiceKeychain(const SecretServiceKeychain&) = delete;
  SecretServiceKeychain& operator=(const SecretServiceKeychain&) = delete;

  // Removes every internet password with that label, whatever its other attributes, and what
  // writes cut short left, and checks that none is left; returns how many had the label.
  std::size_t deleteInternetPasswords(const std::string& label);

  // Adds a new item and removes every other internet password with its label, whoever wrote it:
  // afterwards the item is the only one with the label, its password checked where the keychain
  // allows that without a question. The item takes its label last, so that no reader ever finds
  // it half written; on any failure it is taken away again, and older items may then be left.
  void addInternetPassword(const InternetPassword& item, std::string_view password);

  // Every internet password with that label, oldest first. Reading the passwords unlocks the
  // items that the keychain guards one by one, which may ask the user.
  std::vector<FoundItem> findInternetPasswords(const std::string& label, bool withPasswords);

 private:
  struct Connection;

  struct Labelled;

  void connect();
  // connect(), again on a new session when the session may be what failed.
  void connectOnAFreshSession();
  void unlockCollection();
  // The new item, made under `createdLabel`; the caller owns it.
  SecretItem* addOnce(const InternetPassword& item, const std::string& createdLabel,
                      std::string_view password);
  void checkPassword(SecretItem* item, std::string_view password);
  std::vector<FoundItem> findOnce(const std::string& label, bool withPasswords);
  Labelled labelled(const std::string& label);
  std::vector<std::optional<std::string>> labelsOf(const std::vector<std::string>& paths);
  // Removes those items and checks that they are gone.
  void removeItems(const std::vector<std::string>& paths);
  void removeQuietly(const std::string& path);
  std::chrono::milliseconds runLockBound() const;
  std::string busId() const;

  CallWatchdog watchdog_;
  std::unique_ptr<Connection> connection_;
};

}  // namespace keychain_tool
