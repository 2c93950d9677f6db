#include "programs/brelm-dev-service/hash_password_command.h"

#include <iterator>

#include "programs/brelm-dev-service/account_store.h"
#include "support/utf8.h"

namespace dev_service {

std::string readPassword(std::istream& input) {
  std::string password{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
  if (!password.empty() && password.back() == '\n') password.pop_back();
  return password;
}

std::string entryForPassword(const HashPasswordOptions& options, const std::string& password) {
  // The pane sends UTF-8 JSON, and sends an empty password too (it checks whatever the fields
  // hold), but a demo account that anyone opens with an empty field is a mistake worth stopping.
  if (password.empty()) throw UsageError("the password read from standard input is empty");
  if (!support::isValidUtf8(password)) {
    throw UsageError("the password read from standard input is not UTF-8 text");
  }
  return accountEntry(options.login, password, options.iterations).dump();
}

std::string hashPasswordEntry(const HashPasswordOptions& options, std::istream& passwordInput) {
  return entryForPassword(options, readPassword(passwordInput));
}

}  // namespace dev_service
