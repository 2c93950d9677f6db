/*
 * Turns a JSON accounts document into a store that checks logins against salted password hashes,
 * and makes new entries for such a document. Loading a file only reads its text and hands it to
 * the parser, which validates the entries one by one. The first fault throws an AccountFileError
 * that names the origin and, within an entry, its position, so a caller never gets a partly filled
 * store. New entries carry the same four members that the reader demands.
 */
#include "programs/brelm-dev-service/account_store.h"

#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace dev_service {
namespace {

using nlohmann::json;

// Serves both ways: a member outside this set is refused, and each name in it must be present.
const std::set<std::string, std::less<>> kEntryMembers = {"login", "salt", "hash", "iterations"};

[[noreturn]] void fail(const std::string& origin, const std::string& why) {
  throw AccountFileError(origin + ": " + why);
}

// The member must exist, or at() throws a JSON error instead of AccountFileError; readEntry checks
// this first.
Bytes hexMember(const json& entry, const char* name, const std::string& where) {
  const json& value = entry.at(name);
  if (!value.is_string()) fail(where, std::string("\"") + name + "\" must be a string");
  auto bytes = fromHex(value.get_ref<const std::string&>());
  if (!bytes || bytes->empty()) {
    fail(where, std::string("\"") + name + "\" must be a non-empty string of hexadecimal digits");
  }
  return *bytes;
}

std::pair<std::string, PasswordHash> readEntry(const json& entry, const std::string& where) {
  if (!entry.is_object()) fail(where, "each account must be a JSON object");
  for (const auto& [name, value] : entry.items()) {
    if (!kEntryMembers.contains(name)) {
      fail(where, "unknown member \"" + name +
                      "\"; an account holds only login, salt, hash and iterations (make one "
                      "with the hash-password command)");
    }
  }
  for (const auto& name : kEntryMembers) {
    if (!entry.contains(name)) fail(where, "the member \"" + name + "\" is missing");
  }

  const json& login = entry.at("login");
  if (!login.is_string() || login.get_ref<const std::string&>().empty()) {
    fail(where, "\"login\" must be a non-empty string");
  }
  PasswordHash stored;
  stored.salt = hexMember(entry, "salt", where);
  stored.hash = hexMember(entry, "hash", where);
  if (stored.hash.size() != kHashLength) {
    fail(where, "\"hash\" must be " + std::to_string(kHashLength) + " bytes (" +
                    std::to_string(kHashLength * 2) + " hexadecimal digits)");
  }
  const json& iterations = entry.at("iterations");
  // Tested as 64 bits before the narrowing to int below: 2147483647 passes, while 0, 2147483648
  // and 1.0 are refused. An unsigned value too large for 64 signed bits turns negative here and
  // fails the lower bound.
  if (!iterations.is_number_integer() || iterations.get<std::int64_t>() < 1 ||
      iterations.get<std::int64_t>() > std::numeric_limits<int>::max()) {
    fail(where, "\"iterations\" must be a whole number from 1 to " +
                    std::to_string(std::numeric_limits<int>::max()));
  }
  stored.iterations = iterations.get<int>();
  return {login.get<std::string>(), std::move(stored)};
}

}  // namespace

// An empty file opens and reads without error; the parser then refuses its empty text as invalid
// JSON.
AccountStore AccountStore::loadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) fail(path, "cannot open the accounts file");
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) fail(path, "cannot read the accounts file");
  return parse(text.str(), path);
}

AccountStore AccountStore::parse(std::string_view text, const std::string& origin) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::parse_error& error) {
    fail(origin, std::string("not valid JSON: ") + error.what());
  }
  if (!document.is_object() || !document.contains("accounts") ||
      !document.at("accounts").is_array()) {
    fail(origin, "expected an object with an \"accounts\" array");
  }

  AccountStore store;
  std::size_t index = 0;
  for (const json& entry : document.at("accounts")) {
    // Raised before use, so messages count accounts from 1.
    ++index;
    const std::string where = origin + ": account " + std::to_string(index);
    auto [login, stored] = readEntry(entry, where);
    // emplace does not overwrite an existing login; its false result turns a duplicate into an
    // error rather than letting one entry win silently. The login is passed as a copy because the
    // message still needs it.
    if (!store.accounts_.emplace(login, std::move(stored)).second) {
      fail(where, "the login \"" + login + "\" is listed more than once");
    }
  }
  return store;
}

bool AccountStore::verify(std::string_view login, std::string_view password) const {
  const auto account = accounts_.find(login);
  return account != accounts_.end() && passwordMatches(password, account->second);
}

// The ordered JSON type keeps the members in the order they are set here, where the plain one
// would sort them by name.
nlohmann::ordered_json accountEntry(std::string_view login, std::string_view password,
                                    int iterations) {
  const PasswordHash stored = hashPassword(password, iterations);
  nlohmann::ordered_json entry;
  entry["login"] = login;
  entry["salt"] = toHex(stored.salt);
  entry["hash"] = toHex(stored.hash);
  entry["iterations"] = stored.iterations;
  return entry;
}

}  // namespace dev_service
