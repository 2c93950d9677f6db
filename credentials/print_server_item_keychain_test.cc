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
#include <string>
#include <thread>
#include <vector>

#include "credentials/print_server_item.h"
#include "testing/private_keychain.h"
#include "testing/program_run.h"
#include "testing/watched_launcher.h"

namespace credentials {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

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

// A stand-in for the keychain tool in a folder of its own: a shell script whose removals do what
// `onRemoval` says (its shell commands, given the folder as $folder) and whose other runs are
// the real tool's.
class StandInTool {
 public:
  explicit StandInTool(const std::string& onRemoval) {
    char pattern[] = "/tmp/print-server-item-test-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    tool_ = folder_ / "stand-in";
    std::ofstream(tool_) << "#!/bin/sh\n"
                         << "folder='" << folder_.string() << "'\n"
                         << "if [ \"$1\" = delete-internet-password ]; then " << onRemoval
                         << "; fi\n"
                         << "exec '" << KEYCHAIN_TOOL << "' \"$@\"\n";
    std::filesystem::permissions(tool_, std::filesystem::perms::owner_all);
  }
  ~StandInTool() { std::filesystem::remove_all(folder_); }
  StandInTool(const StandInTool&) = delete;
  StandInTool& operator=(const StandInTool&) = delete;
  const std::filesystem::path& tool() const { return tool_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path tool_;
};

// Removals that never end, not even when asked to: all of them, or only the first.
StandInTool hangingRemovals(bool onlyTheFirst) {
  const std::string hang = ": > \"$folder/hung-once\"; trap '' TERM; exec sleep 600";
  return StandInTool(onlyTheFirst ? "[ -e \"$folder/hung-once\" ] || { " + hang + "; }" : hang);
}

// Removals that end at once with `status`, having removed nothing, as the real tool's do when
// the keychain is not running yet (10), stays locked (11), refuses or has its question
// dismissed (12) or is frozen past the tool's bound (13).
StandInTool failingRemovals(int status) { return StandInTool("exit " + std::to_string(status)); }

// Takes in the item's last run until the write's outcome is known (10 s at most).
void waitForOutcome(PrintServerItem& item, const std::optional<WriteOutcome>& outcome) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!outcome && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    item.reapEndedRun();
  }
}

KeychainRunOptions shortBounds(std::optional<WriteOutcome>& outcome) {
  KeychainRunOptions options;
  options.previousRun = std::chrono::milliseconds(300);
  options.writeRun = std::chrono::milliseconds(600);
  options.grace = std::chrono::milliseconds(200);
  options.writeEnded = [&outcome](WriteOutcome ended) { outcome = ended; };
  return options;
}

// The removal on entering never ends: the write after it still takes place, once the removal
// has run again and ended, and the keychain then holds the new item alone.
TEST_F(PrintServerItemWithKeychainToolTest, AHungRemovalRunsAgainAndOnlyTheNewItemIsLeft) {
  const auto stand_in = hangingRemovals(/*onlyTheFirst=*/true);
  std::optional<WriteOutcome> outcome;
  {
    PrintServerItem stale(launcher_, KEYCHAIN_TOOL, "198.51.100.1");
    stale.storeLogin("stale", "stale-password");
    launcher_.waitForLastRun();
  }
  // The second removal is the real tool's, which must end within the bound: long enough for a
  // tool built with the sanitizers on a busy machine.
  auto options = shortBounds(outcome);
  options.previousRun = std::chrono::seconds(3);
  PrintServerItem item(launcher_, stand_in.tool(), kServer, std::move(options));

  item.removeStoredItem();
  const auto hung = launcher_.lastRunId();
  ASSERT_TRUE(hung);
  item.storeLogin("alice", "written-after-a-hung-removal");
  waitForOutcome(item, outcome);

  const auto found = itemsLabelled("WENDIXPRINTER");
  EXPECT_EQ(std::count(found.out.begin(), found.out.end(), '['), 1) << found.out;
  EXPECT_THAT(found.out, HasSubstr("\nsecret = written-after-a-hung-removal\n"));
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(*hung)));
  EXPECT_EQ(outcome, WriteOutcome::stored);
}

// No removal ever ends: the write is not started, so the keychain never holds the old item and
// the new one together, and the write is told as not ended in time.
TEST_F(PrintServerItemWithKeychainToolTest, WhenNoRemovalEndsNothingIsWrittenBesideTheOldItem) {
  const auto stand_in = hangingRemovals(/*onlyTheFirst=*/false);
  std::optional<WriteOutcome> outcome;
  {
    PrintServerItem stale(launcher_, KEYCHAIN_TOOL, "198.51.100.1");
    stale.storeLogin("stale", "stale-password");
    launcher_.waitForLastRun();
  }
  {
    PrintServerItem item(launcher_, stand_in.tool(), kServer, shortBounds(outcome));
    item.removeStoredItem();
    item.storeLogin("alice", "never-written");
    EXPECT_EQ(launcher_.lastRunId(), std::nullopt) << "no run is left going";
  }

  const auto found = itemsLabelled("WENDIXPRINTER");
  EXPECT_EQ(std::count(found.out.begin(), found.out.end(), '['), 1) << found.out;
  EXPECT_THAT(found.out, HasSubstr("\nsecret = stale-password\n"));
  EXPECT_EQ(outcome, WriteOutcome::timedOut);
}

// However the removal on entering failed, the write leaves the new item alone with the label,
// told as stored.
TEST_F(PrintServerItemWithKeychainToolTest, AFailedRemovalLeavesNoStaleItemBesideTheNewOne) {
  for (const int status : {1, 10, 11, 12, 13}) {
    SCOPED_TRACE("the removal's exit status " + std::to_string(status));
    {
      PrintServerItem stale(launcher_, KEYCHAIN_TOOL, "198.51.100.1");
      stale.storeLogin("stale", "stale-password");
      launcher_.waitForLastRun();
    }
    const auto stand_in = failingRemovals(status);
    std::optional<WriteOutcome> outcome;
    PrintServerItem item(launcher_, stand_in.tool(), kServer, shortBounds(outcome));
    item.removeStoredItem();
    item.storeLogin("alice", "granted");
    waitForOutcome(item, outcome);

    EXPECT_EQ(outcome, WriteOutcome::stored);
    const auto found = itemsLabelled("WENDIXPRINTER");
    EXPECT_EQ(std::count(found.out.begin(), found.out.end(), '['), 1) << found.out;
    EXPECT_THAT(found.out, HasSubstr("\nsecret = granted\n"));
    EXPECT_THAT(found.out, Not(HasSubstr("stale-password")));
  }
}

// The empty password is a password: it is stored, and read back empty.
TEST_F(PrintServerItemWithKeychainToolTest, AnEmptyPasswordIsStored) {
  std::optional<WriteOutcome> outcome;
  PrintServerItem item(launcher_, KEYCHAIN_TOOL, kServer, shortBounds(outcome));
  item.storeLogin("alice", "");
  waitForOutcome(item, outcome);
  EXPECT_EQ(outcome, WriteOutcome::stored);

  const auto found = itemsLabelled("WENDIXPRINTER");
  EXPECT_EQ(std::count(found.out.begin(), found.out.end(), '['), 1) << found.out;
  EXPECT_THAT(found.out, HasSubstr("\nsecret = \n"));
  EXPECT_THAT(found.err, HasSubstr("attribute.user = alice\n"));
}

// Each exit status of the keychain tool, and a tool that is missing or hangs, as the write's
// outcome: stand-ins that read the password as the tool does and end as told.
TEST(PrintServerItemOutcomeTest, EachWayTheToolEndsIsOneOutcome) {
  char pattern[] = "/tmp/print-server-item-outcome-XXXXXX";
  const std::filesystem::path folder = ::mkdtemp(pattern);
  struct Case {
    const char* name;
    const char* script;  // nullptr: no such tool
    WriteOutcome outcome;
  };
  const Case cases[] = {
      {"stored", "cat > /dev/null; exit 0", WriteOutcome::stored},
      {"unreachable", "cat > /dev/null; exit 10", WriteOutcome::keychainUnreachable},
      {"locked", "cat > /dev/null; exit 11", WriteOutcome::keychainLocked},
      {"refused", "cat > /dev/null; exit 12", WriteOutcome::refused},
      {"failed", "cat > /dev/null; exit 1", WriteOutcome::refused},
      {"usage", "exit 2", WriteOutcome::refused},
      {"dbus-timeout", "cat > /dev/null; exit 13", WriteOutcome::timedOut},
      {"killed", "kill -KILL $$", WriteOutcome::refused},
      {"hangs", "trap '' TERM; exec sleep 600", WriteOutcome::timedOut},
      {"missing", nullptr, WriteOutcome::toolDidNotStart},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto tool = folder / c.name;
    if (c.script != nullptr) {
      std::ofstream(tool) << "#!/bin/sh\n" << c.script << "\n";
      std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    }
    testing_support::WatchedLauncher launcher;
    std::optional<WriteOutcome> outcome;
    std::vector<std::string> log;
    auto options = shortBounds(outcome);
    options.log = [&log](std::string_view line) { log.emplace_back(line); };
    {
      PrintServerItem item(launcher, tool, kServer, options);
      item.storeLogin("alice", "pass-word-123");
      waitForOutcome(item, outcome);
    }
    EXPECT_EQ(outcome, c.outcome);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], HasSubstr("keychain-tool add-internet-password: "));
    EXPECT_THAT(log[0], Not(HasSubstr("pass-word-123")));
  }
  std::filesystem::remove_all(folder);
}
}  // namespace
}  // namespace credentials
