// The accounts the service accepts, read from a JSON file of salted password hashes:
//   {"accounts":[{"login":"...","salt":"hex","hash":"hex","iterations":N}]}
// The store is read once and never changed, so the server's threads share it without locks.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "programs/brelm-dev-service/password_hash.h"

namespace dev_service {

// A file that cannot be read or does not hold a valid list of accounts; the message names the
// file and, where it can, the entry and member at fault.
class AccountFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AccountStore {
 public:
  static AccountStore loadFile(const std::string& path);
  // `origin` names the source in error messages.
  static AccountStore parse(std::string_view text, const std::string& origin);

  bool verify(std::string_view login, std::string_view password) const;
  std::size_t size() const { return accounts_.size(); }

 private:
  // Logins are compared byte for byte: the client sends them as typed.
  std::map<std::string, PasswordHash, std::less<>> accounts_;
};

// One entry of the accounts file for the login and password, with a fresh salt, members in the
// order a reader expects them.
nlohmann::ordered_json accountEntry(std::string_view login, std::string_view password,
                                    int iterations);

}  // namespace dev_service
