// The print server's item written and removed by the real keychain tool, started by the real
// launcher, in a private keychain.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "credentials/print_server_item.h"
#include "testing/private_keychain.h"
#include "testing/program_run.h"
#include "testing/watched_launcher.h"

namespace credentials {
namespace {

using ::testing::HasSubstr;

constexpr char kServer[] = "203.0.113.5";

class PrintServerItemWithKeychainToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing_support::PrivateKeychain::available()) {
      GTEST_SKIP() << "gnome-keyring-daemon is not installed";
    }
    keychain_.emplace();
  }

  static testing_support::ProgramResult itemsLabelled(const std::string& label) {
    return testing_support::runProgram("secret-tool", {"search", "--all", "label", label});
  }

  std::optional<testing_support::PrivateKeychain> keychain_;
  testing_support::WatchedLauncher launcher_;
  PrintServerItem item_{launcher_, KEYCHAIN_TOOL, kServer};
};

TEST_F(PrintServerItemWithKeychainToolTest, EnteringAgainAndStoringAnotherLoginLeavesOnlyThatOne) {
  const std::string login = "o'brien \"the\" -quoted user";
  const std::string password = "second pass 'word'";
  item_.removeStoredItem();
  item_.storeLogin("first", "first-password");
  item_.removeStoredItem();
  item_.storeLogin(login, password);
  launcher_.waitForLastRun();

  const auto found = itemsLabelled("WENDIXPRINTER");
  EXPECT_EQ(std::count(found.out.begin(), found.out.end(), '['), 1) << found.out;
  EXPECT_THAT(found.out, HasSubstr("\nsecret = " + password + "\n"));
  EXPECT_THAT(found.err, HasSubstr("attribute.user = " + login + "\n"));
  EXPECT_THAT(found.err, HasSubstr("attribute.server = 203.0.113.5\n"));
  EXPECT_THAT(found.err, HasSubstr("attribute.kind = Network Password\n"));

  item_.removeStoredItem();
  launcher_.waitForLastRun();
  EXPECT_EQ(itemsLabelled("WENDIXPRINTER").out, "");
}

// A removal that never ends, not even when asked to: the write after it still takes place, in
// its turn, and the hung run is gone.
TEST_F(PrintServerItemWithKeychainToolTest, AHungRunIsEndedAndTheNextOneStillWrites) {
  char pattern[] = "/tmp/print-server-item-test-XXXXXX";
  const std::filesystem::path folder = ::mkdtemp(pattern);
  const auto tool = folder / "hanging-removal";
  std::ofstream(tool)
      << "#!/bin/sh\n"
      << "if [ \"$1\" = delete-internet-password ]; then trap '' TERM; exec sleep 600; fi\n"
      << "exec '" << KEYCHAIN_TOOL << "' \"$@\"\n";
  std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  PrintServerItem item(
      launcher_, tool, kServer,
      {.previousRun = std::chrono::milliseconds(300), .grace = std::chrono::milliseconds(200)});

  item.removeStoredItem();
  const auto hung = launcher_.lastRunId();
  ASSERT_TRUE(hung);
  item.storeLogin("alice", "written-after-a-hung-removal");
  launcher_.waitForLastRun();

  EXPECT_THAT(itemsLabelled("WENDIXPRINTER").out,
              HasSubstr("\nsecret = written-after-a-hung-removal\n"));
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(*hung)));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace credentials
