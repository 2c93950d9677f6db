/*
 * Checks how a password is cut out of an input stream and turned into an accounts entry, using
 * string streams in place of standard input. The entry is judged by loading it into an
 * AccountStore and verifying passwords against it, since its random salt changes the text from run
 * to run.
 */
#include "programs/brelm-dev-service/hash_password_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "programs/brelm-dev-service/account_store.h"

namespace dev_service {
namespace {

TEST(DevServiceReadPassword, RemovesOneTrailingLineFeedAndNothingElse) {
  struct Case {
    std::string input;
    std::string password;
  };
  // The NUL case gives its lengths explicitly, 11 bytes in and 10 out; built from a plain literal,
  // the string would stop at the NUL.
  const Case cases[] = {
      {"wonderland\n", "wonderland"},
      {"wonderland", "wonderland"},
      {"two lines\n\n", "two lines\n"},
      {"windows\r\n", "windows\r"},
      {"  blanks kept \t", "  blanks kept \t"},
      {"mot de passe \xC3\xA9\n", "mot de passe \xC3\xA9"},
      {std::string("nul\0inside\n", 11), std::string("nul\0inside", 10)},
  };
  for (const auto& c : cases) {
    std::istringstream input(c.input);
    EXPECT_EQ(readPassword(input), c.password) << testing::PrintToString(c.input);
  }
}

TEST(DevServiceHashPasswordEntry, MakesOneLineEntryThatTheStoreAccepts) {
  std::istringstream input("s3cret \"quoted\"\n");
  const std::string entry = hashPasswordEntry({"carol", 1000}, input);

  EXPECT_EQ(entry.find('\n'), std::string::npos);
  EXPECT_EQ(entry.find("s3cret"), std::string::npos);
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(entry.rfind(R"({"login":"carol","salt":")", 0), 0u) << entry;

  const auto store = AccountStore::parse(R"({"accounts":[)" + entry + "]}", "entry");
  EXPECT_TRUE(store.verify("carol", "s3cret \"quoted\""));
  EXPECT_FALSE(store.verify("carol", "s3cret \"quoted\"\n"));
}

TEST(DevServiceHashPasswordEntry, RefusesPasswordsNoClientCanSend) {
  // The first two inputs both come out empty once the line feed is removed; the third ends in a
  // lone 0xE9, which begins a UTF-8 sequence that never completes.
  for (const std::string input : {"", "\n", "caf\xE9\n"}) {
    std::istringstream stream(input);
    EXPECT_THROW(hashPasswordEntry({"carol", 1000}, stream), UsageError)
        << testing::PrintToString(input);
  }
}

}  // namespace
}  // namespace dev_service
