/*
 * Checks the account store from both ends: entries made by accountEntry are wrapped into file
 * text, parsed, and then asked to verify logins and passwords. Damaged texts go the same way and
 * must be refused with an error naming the source and the fault. The texts are built in memory, so
 * no accounts file has to exist on disk. Salts are fresh on each call, so the tests compare
 * behaviour and inequality, never fixed hashes.
 */
#include "programs/brelm-dev-service/account_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace dev_service {
namespace {

using testing::AllOf;
using testing::HasSubstr;

// Few iterations: these tests check the format and the comparison, not the work factor.
constexpr int kTestIterations = 1000;

// The entries are pasted in unchecked, so a test can pass an empty string for an empty list or a
// bare 1 for an entry that is no object.
std::string fileWith(const std::string& entries) { return R"({"accounts":[)" + entries + "]}"; }

TEST(DevServiceAccountStore, VerifiesWhatWasHashedAndNothingElse) {
  const std::string file =
      fileWith(accountEntry("alice", "wonderland", kTestIterations).dump() + "," +
               accountEntry("jean dupont", "mot de passe \xC3\xA9", kTestIterations).dump());
  const auto store = AccountStore::parse(file, "test");

  ASSERT_EQ(store.size(), 2u);
  EXPECT_TRUE(store.verify("alice", "wonderland"));
  EXPECT_TRUE(store.verify("jean dupont", "mot de passe \xC3\xA9"));
  // Near misses: letter case, a trailing blank, an empty password, a dropped accent, and another
  // account's password all have to fail.
  EXPECT_FALSE(store.verify("alice", "Wonderland"));
  EXPECT_FALSE(store.verify("alice", "wonderland "));
  EXPECT_FALSE(store.verify("alice", ""));
  EXPECT_FALSE(store.verify("jean dupont", "mot de passe e"));
  EXPECT_FALSE(store.verify("Alice", "wonderland"));
  EXPECT_FALSE(store.verify("jean dupont", "wonderland"));
}

TEST(DevServiceAccountStore, EachEntryHasItsOwnSalt) {
  const auto first = accountEntry("alice", "wonderland", kTestIterations);
  const auto second = accountEntry("alice", "wonderland", kTestIterations);
  // Login, password and iterations are equal, so the salt alone can make the hashes differ.
  EXPECT_NE(first["salt"], second["salt"]);
  EXPECT_NE(first["hash"], second["hash"]);
}

TEST(DevServiceAccountStore, AlteredHashNoLongerVerifies) {
  auto entry = accountEntry("alice", "wonderland", kTestIterations);
  std::string hash = entry["hash"];
  // The replacement is a different digit but still hexadecimal, and the length stays the same. The
  // file therefore still parses and it is verify that must say no.
  hash[0] = hash[0] == '0' ? '1' : '0';
  entry["hash"] = hash;
  EXPECT_FALSE(AccountStore::parse(fileWith(entry.dump()), "test").verify("alice", "wonderland"));
}

TEST(DevServiceAccountStore, RefusesCorruptFilesSayingWhere) {
  const std::string good = accountEntry("alice", "wonderland", kTestIterations).dump();
  // The value is JSON text, not a plain string: 7 gives a number, while a string needs its own
  // quotes. A member the entry lacks, such as "password", is added.
  const auto with = [&](const char* member, const std::string& value) {
    auto entry = nlohmann::json::parse(good);
    entry[member] = nlohmann::json::parse(value);
    return fileWith(entry.dump());
  };
  const auto without = [&](const char* member) {
    auto entry = nlohmann::json::parse(good);
    entry.erase(member);
    return fileWith(entry.dump());
  };
  struct Case {
    std::string text;
    std::string fault;
  };
  // The 40 characters kept are 13 of the wrapper and 27 of the entry, which ends the text inside
  // the salt. "abc" has an odd number of digits, "00ff" is 2 bytes instead of 32, and 2147483648
  // is one more than a 32-bit int holds.
  const Case cases[] = {
      {"", "not valid JSON"},
      {fileWith(good).substr(0, 40), "not valid JSON"},
      {"[]", "\"accounts\" array"},
      {R"({"accounts":{}})", "\"accounts\" array"},
      {fileWith("\"alice\""), "account 1: each account must be a JSON object"},
      {fileWith(good + ",1"), "account 2: each account must be a JSON object"},
      {without("hash"), "\"hash\" is missing"},
      {without("iterations"), "\"iterations\" is missing"},
      {with("password", R"("wonderland")"), "unknown member \"password\""},
      {with("login", R"("")"), "\"login\" must be a non-empty string"},
      {with("login", "7"), "\"login\" must be a non-empty string"},
      {with("salt", R"("not hex!")"), "\"salt\" must be a non-empty string of hexadecimal"},
      {with("salt", R"("abc")"), "\"salt\" must be a non-empty string of hexadecimal"},
      {with("salt", R"("")"), "\"salt\" must be a non-empty string of hexadecimal"},
      {with("hash", R"("00ff")"), "\"hash\" must be 32 bytes"},
      {with("hash", "12"), "\"hash\" must be a string"},
      {with("iterations", "0"), "\"iterations\" must be a whole number"},
      {with("iterations", "2147483648"), "\"iterations\" must be a whole number"},
      {with("iterations", "1.5"), "\"iterations\" must be a whole number"},
      {with("iterations", R"("1000")"), "\"iterations\" must be a whole number"},
      {fileWith(good + "," + good), "account 2: the login \"alice\" is listed more than once"},
  };
  for (const auto& c : cases) {
    try {
      AccountStore::parse(c.text, "accounts.json");
      // Reached when parse did not throw. The failure is not fatal, so the remaining cases still
      // run.
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const AccountFileError& error) {
      EXPECT_THAT(error.what(), AllOf(HasSubstr("accounts.json: "), HasSubstr(c.fault))) << c.text;
    }
  }
}

TEST(DevServiceAccountStore, MissingFileIsNamedInTheError) {
  try {
    AccountStore::loadFile("/nonexistent/accounts.json");
    ADD_FAILURE() << "a missing file was accepted";
  } catch (const AccountFileError& error) {
    EXPECT_THAT(error.what(), HasSubstr("/nonexistent/accounts.json: cannot open"));
  }
}

TEST(DevServiceAccountStore, AcceptsAnEmptyList) {
  // An empty array is a valid list, unlike a missing one: the store is built and simply matches
  // nobody.
  const auto store = AccountStore::parse(fileWith(""), "test");
  EXPECT_EQ(store.size(), 0u);
  EXPECT_FALSE(store.verify("alice", "wonderland"));
}

}  // namespace
}  // namespace dev_service
