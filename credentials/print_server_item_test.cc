#include "credentials/print_server_item.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/eight_bit_locale.h"
#include "testing/fakes/recording_launcher.h"
#include "testing/keychain_tool_arguments.h"

namespace credentials {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

constexpr char kTool[] = "/opt/test/bin/keychain-tool";
constexpr char kServer[] = "192.0.2.44";

using fakes::RecordingLauncher;

// Time passes only while the launcher waits for a run that hangs.
KeychainRunOptions optionsFor(RecordingLauncher& launcher, std::vector<WriteOutcome>& outcomes) {
  // The bounds keep their defaults, which is where the 15 and 2 seconds expected below come from.
  KeychainRunOptions options;
  // The starting point is taken once, when the function is made, so the difference between two
  // readings is exactly the change in elapsed. The launcher is held by reference and has to
  // outlive the item.
  options.now = [&launcher, start = KeychainRunOptions::Clock::now()] {
    return start + launcher.elapsed;
  };
  // Outcomes are appended, not overwritten, so one told twice shows as two entries.
  options.writeEnded = [&outcomes](WriteOutcome outcome) { outcomes.push_back(outcome); };
  return options;
}

// The order of the members matters: the item holds references to the launcher and the outcomes and
// still uses both while it is destroyed, when it waits for its last run. Declared last, it is
// destroyed first.
class PrintServerItemTest : public testing::Test {
 protected:
  RecordingLauncher launcher_;
  std::vector<WriteOutcome> outcomes_;
  PrintServerItem item_{launcher_, kTool, kServer, optionsFor(launcher_, outcomes_)};
};

// Starts the write of a login, or the removal.
void startRun(PrintServerItem& item, bool writes) {
  if (writes) {
    item.storeLogin("alice", "secret");
  } else {
    item.removeStoredItem();
  }
}

std::vector<std::string> writeArguments(const std::string& login) {
  return testing_support::printServerWriteArguments(login, kServer);
}

TEST_F(PrintServerItemTest, RemovalRunsTheToolOnTheLabelAlone) {
  item_.removeStoredItem();

  ASSERT_EQ(launcher_.runs.size(), 1u);
  EXPECT_EQ(launcher_.runs[0].path, kTool);
  EXPECT_THAT(launcher_.runs[0].arguments,
              ElementsAre("delete-internet-password", "-l", "WENDIXPRINTER"));
  // No input at all, which is not the same as an empty one.
  EXPECT_EQ(launcher_.runs[0].standardInput, std::nullopt);
}

TEST_F(PrintServerItemTest, WritePassesTheLoginAsOneArgumentAndThePasswordOnlyOnStandardInput) {
  // Logins that would be split, unquoted, taken for an option or dropped if the arguments were
  // joined into one command line: spaces at both ends, both kinds of quote, a leading dash, UTF-8
  // bytes and the empty login.
  const char* logins[] = {
      "alice",
      " spaced  login ",
      "o'brien \"the\" q",
      "-leading-dash",
      "J\xC3\xB6rg \xE5\xB1\xB1\xE7\x94\xB0",
      "",
  };
  // It ends in a line feed of its own, so the input expected below ends in two: the password is
  // passed on untrimmed.
  const std::string password = "pa ss\"word -w\n";
  for (const std::string login : logins) {
    SCOPED_TRACE(login);
    RecordingLauncher launcher;
    PrintServerItem item(launcher, kTool, kServer);

    item.storeLogin(login, password);

    ASSERT_EQ(launcher.runs.size(), 1u);
    const auto& run = launcher.runs[0];
    EXPECT_EQ(run.path, kTool);
    EXPECT_EQ(run.arguments, writeArguments(login));
    // One line feed after it, so that the tool tells the empty password from none.
    EXPECT_EQ(run.standardInput, password + "\n");
    EXPECT_THAT(run.arguments, Not(Contains(password)));
  }
}

TEST_F(PrintServerItemTest, EachRunWaitsForTheOneBeforeAndNeverForItself) {
  item_.removeStoredItem();
  // The first run has none before it, so no wait comes before its start.
  EXPECT_THAT(launcher_.events, ElementsAre("start 1"));

  item_.storeLogin("alice", "first");
  item_.removeStoredItem();
  item_.storeLogin("bob", "second");

  // Wait n stands just before start n+1, and there is no "wait 4": the last run is waited for only
  // by a later run or when the item goes away.
  EXPECT_THAT(launcher_.events, ElementsAre("start 1", "wait 1", "start 2", "wait 2", "start 3",
                                            "wait 3", "start 4"));
}

// A write is waited for up to its own bound, which leaves the keychain's question its time.
TEST_F(PrintServerItemTest, EachWaitIsBoundedAndARunStillGoingIsEndedBeforeTheNext) {
  launcher_.runsHang = true;
  item_.storeLogin("alice", "secret");
  item_.removeStoredItem();

  EXPECT_THAT(launcher_.events, ElementsAre("start 1", "wait 1", "terminate 1", "start 2"));
  EXPECT_EQ(launcher_.waitedFor[1], std::chrono::seconds(150));
  EXPECT_THAT(launcher_.terminateGraces, ElementsAre(std::chrono::seconds(2)));
  EXPECT_EQ(outcomes_, std::vector<WriteOutcome>{WriteOutcome::timedOut});
}

// A removal ended half way may have left the old item: it runs once more before the write, and
// when that one does not end either the write is not started, so that the keychain never holds
// the old item and the new one together.
TEST_F(PrintServerItemTest, AWriteAfterAHungRemovalRemovesAgainFirstAndIsDroppedIfThatHangsToo) {
  // The set holds the numbers of the runs that never end by themselves. In the second case run 1
  // is the hung removal, run 2 its repetition and run 3 the write. The outcomes stay empty
  // wherever the write has started, since nobody has yet taken in its end.
  struct Case {
    const char* name;
    std::set<std::int64_t> hung;
    std::vector<std::string> events;
    std::vector<WriteOutcome> outcomes;
  };
  const Case cases[] = {
      {"the removal ends", {}, {"start 1", "wait 1", "start 2"}, {}},
      {"the first removal hangs",
       {1},
       {"start 1", "wait 1", "terminate 1", "start 2", "wait 2", "start 3"},
       {}},
      {"both removals hang",
       {1, 2},
       {"start 1", "wait 1", "terminate 1", "start 2", "wait 2", "terminate 2"},
       {WriteOutcome::timedOut}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingLauncher launcher;
    launcher.hungRuns = c.hung;
    std::vector<WriteOutcome> outcomes;
    PrintServerItem item(launcher, kTool, kServer, optionsFor(launcher, outcomes));
    item.removeStoredItem();
    item.storeLogin("alice", "secret");

    EXPECT_EQ(launcher.events, c.events);
    EXPECT_EQ(outcomes, c.outcomes);
    // Each hung run gets the whole bound to itself, so with both hanging storeLogin waits 30
    // seconds of the launcher's time, 15 for each.
    for (const auto id : c.hung) EXPECT_EQ(launcher.waitedFor[id], std::chrono::seconds(15));
    for (std::size_t i = 0; i < launcher.runs.size(); ++i) {
      // The last run is the write unless both removals hung; then it is the repeated removal, as
      // no write was started.
      const bool last = i + 1 == launcher.runs.size();
      EXPECT_EQ(launcher.runs[i].arguments.front(),
                last && c.hung.size() < 2 ? "add-internet-password" : "delete-internet-password");
    }
  }
}

// The order's wait lets the host draw between its slices, and goes on whatever the host does.
TEST_F(PrintServerItemTest, TheWaitForTheRunBeforeCallsTheHostBetweenItsSlices) {
  int calls = 0;
  auto options = optionsFor(launcher_, outcomes_);
  options.whileWaiting = [&calls] { ++calls; };
  // The fixture's own item shares this launcher but starts nothing, so the removal below is run 1,
  // the one set to hang.
  PrintServerItem item(launcher_, kTool, kServer, options);
  launcher_.hungRuns = {1};
  item.removeStoredItem();
  item.storeLogin("alice", "secret");

  // 15 seconds in slices of 25 ms make about 600 slices. A limit of 100 leaves room for other
  // slice lengths, yet fails if the host is called just once or once a second.
  EXPECT_GT(calls, 100) << "called slice after slice";
  EXPECT_EQ(launcher_.waitedFor[1], std::chrono::seconds(15)) << "the wait is not cut short";
  EXPECT_EQ(launcher_.runs.back().arguments.front(), "add-internet-password");
}

TEST_F(PrintServerItemTest, EachWayAWriteEndsIsOneOutcome) {
  struct Case {
    const char* name;
    std::optional<int> status;  // nothing: the tool cannot start, or the launcher throws
    RecordingLauncher::Behaviour behaviour;
    WriteOutcome outcome;
  };
  using Behaviour = RecordingLauncher::Behaviour;
  // Besides 0, only 10, 11 and 13 have an outcome of their own here; the other statuses listed all
  // come out as refused.
  const Case cases[] = {
      {"stored", 0, Behaviour::starts, WriteOutcome::stored},
      {"unreachable", 10, Behaviour::starts, WriteOutcome::keychainUnreachable},
      {"locked", 11, Behaviour::starts, WriteOutcome::keychainLocked},
      {"refused", 12, Behaviour::starts, WriteOutcome::refused},
      {"another failure", 1, Behaviour::starts, WriteOutcome::refused},
      {"usage", 2, Behaviour::starts, WriteOutcome::refused},
      {"D-Bus time-out", 13, Behaviour::starts, WriteOutcome::timedOut},
      {"not found", 44, Behaviour::starts, WriteOutcome::refused},
      {"killed", 137, Behaviour::starts, WriteOutcome::refused},
      {"cannot start", std::nullopt, Behaviour::cannotStart, WriteOutcome::toolDidNotStart},
      {"launcher throws", std::nullopt, Behaviour::throws, WriteOutcome::toolDidNotStart},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingLauncher launcher;
    launcher.behaviour = c.behaviour;
    if (c.status) launcher.exitStatuses = {*c.status};
    std::vector<WriteOutcome> outcomes;
    PrintServerItem item(launcher, kTool, kServer, optionsFor(launcher, outcomes));
    item.storeLogin("alice", "secret");
    // Without a run there is nothing to wait for, so a failed start is told before storeLogin
    // returns.
    EXPECT_EQ(outcomes.size(), c.status ? 0u : 1u) << "known only once the run has ended";
    item.reapEndedRun();
    // The second call finds no run left and must not tell the outcome again.
    item.reapEndedRun();

    EXPECT_EQ(outcomes, std::vector<WriteOutcome>{c.outcome});
  }
}

// A write still going when its bound, counted from its start, has passed is ended by the host's
// idle turns, and is then a write that did not end in time. Its bound leaves the keychain's
// question the two minutes the tool gives the member to answer it. A removal is bounded only
// while something waits for it: the idle turns leave it going, however long it takes.
TEST_F(PrintServerItemTest, OnlyAWriteStillGoingAfterItsBoundIsEndedWhileTheHostIsIdle) {
  using std::chrono::milliseconds;
  const struct {
    const char* name;
    bool writes;
    milliseconds elapsed;
    bool ended;
  } cases[] = {
      {"a write during the member's answer", true, std::chrono::seconds(125), false},
      {"a write just before its bound", true, milliseconds(149999), false},
      {"a write at its bound", true, std::chrono::seconds(150), true},
      {"a removal long past the wait's bound", false, std::chrono::minutes(10), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingLauncher launcher;
    launcher.runsHang = true;
    std::vector<WriteOutcome> outcomes;
    PrintServerItem item(launcher, kTool, kServer, optionsFor(launcher, outcomes));
    startRun(item, c.writes);
    launcher.elapsed = c.elapsed;
    item.reapEndedRun();

    if (c.ended) {
      EXPECT_THAT(launcher.events, ElementsAre("start 1", "look 1", "terminate 1"));
      EXPECT_EQ(outcomes, std::vector<WriteOutcome>{WriteOutcome::timedOut});
    } else {
      EXPECT_THAT(launcher.events, ElementsAre("start 1", "look 1"));
      EXPECT_THAT(outcomes, ElementsAre());
    }
    launcher.runsHang = false;
  }
}

// Whatever time has passed since the write started, also while nothing waited for it, counts
// towards its bound: the run that waits for it waits only for what is left.
TEST_F(PrintServerItemTest, TheWaitForAWriteEndsAtTheWritesBoundFromItsStart) {
  using std::chrono::seconds;
  const struct {
    const char* name;
    seconds beforeTheWait;
    std::vector<std::string> events;
    std::chrono::milliseconds waited;
  } cases[] = {
      {"waited for at once",
       seconds(0),
       {"start 1", "wait 1", "terminate 1", "start 2"},
       seconds(150)},
      {"two minutes on",
       seconds(120),
       {"start 1", "wait 1", "terminate 1", "start 2"},
       seconds(30)},
      {"past its bound", seconds(200), {"start 1", "terminate 1", "start 2"}, seconds(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingLauncher launcher;
    std::vector<WriteOutcome> outcomes;
    PrintServerItem item(launcher, kTool, kServer, optionsFor(launcher, outcomes));
    launcher.hungRuns = {1};
    item.storeLogin("alice", "secret");
    launcher.elapsed += c.beforeTheWait;
    item.removeStoredItem();

    EXPECT_EQ(launcher.events, c.events);
    EXPECT_EQ(launcher.waitedFor[1], c.waited);
    EXPECT_EQ(outcomes, std::vector<WriteOutcome>{WriteOutcome::timedOut});
  }
}

// Under a Turkish locale, as the graphical window's toolkit sets the user's: the times keep their
// full stop.
TEST_F(PrintServerItemTest, EachRunEndedGoesToTheLogWithoutThePassword) {
  const testing_support::TurkishEightBitLocale turkish;
  launcher_.exitStatuses = {44, 0, 12};
  std::vector<std::string> log;
  auto options = optionsFor(launcher_, outcomes_);
  options.log = [&log](std::string_view line) { log.emplace_back(line); };
  {
    PrintServerItem item(launcher_, kTool, kServer, options);
    item.removeStoredItem();
    item.storeLogin("alice", "pass\nword secret");
    item.removeStoredItem();
    launcher_.hungRuns = {4};
    item.storeLogin("alice", "pass\nword secret");
    launcher_.behaviour = RecordingLauncher::Behaviour::cannotStart;
    launcher_.elapsed += std::chrono::seconds(160);
    item.reapEndedRun();
    item.removeStoredItem();
  }
  EXPECT_THAT(log,
              ElementsAre("keychain-tool delete-internet-password: exit status 44 after 0.00 s",
                          "keychain-tool add-internet-password: exit status 0 after 0.00 s",
                          "keychain-tool delete-internet-password: exit status 12 after 0.00 s",
                          "keychain-tool add-internet-password: still going after 160.00 s, "
                          "ended",
                          "keychain-tool delete-internet-password: could not start "
                          "/opt/test/bin/keychain-tool"));
  for (const auto& line : log) EXPECT_THAT(line, Not(HasSubstr("secret")));
}

TEST_F(PrintServerItemTest, AnEndedRunIsReapedWithoutWaitingAndNotWaitedForAgain) {
  // With no run to take in, the launcher is not even asked, hence no event for this call.
  item_.reapEndedRun();
  item_.removeStoredItem();
  item_.reapEndedRun();
  item_.reapEndedRun();
  item_.storeLogin("alice", "secret");
  // Set after run 2 has started: the look finds it still going, so the item keeps it and the next
  // removal has to wait for it. Run 1 was taken in by a look, so no "wait 1" appears.
  launcher_.runsHang = true;
  item_.reapEndedRun();
  launcher_.runsHang = false;
  item_.removeStoredItem();

  EXPECT_THAT(launcher_.events,
              ElementsAre("start 1", "look 1", "start 2", "look 2", "wait 2", "start 3"));
}

// A removal left going takes nothing but the old item away; a write left going is ended, so
// that a write told as not stored does not store later.
TEST_F(PrintServerItemTest, GoingAwayWaitsBoundedForTheLastRunAndEndsAWriteLeftGoing) {
  struct Case {
    const char* name;
    bool writes;
    bool hangs;
    std::vector<std::string> events;
    std::vector<WriteOutcome> outcomes;
  };
  const Case cases[] = {
      {"a removal that ends", false, false, {"start 1", "wait 1"}, {}},
      {"a removal that hangs", false, true, {"start 1", "wait 1"}, {}},
      {"a write that ends", true, false, {"start 1", "wait 1"}, {WriteOutcome::stored}},
      {"a write that hangs",
       true,
       true,
       {"start 1", "wait 1", "terminate 1"},
       {WriteOutcome::timedOut}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingLauncher launcher;
    std::vector<WriteOutcome> outcomes;
    {
      PrintServerItem item(launcher, kTool, kServer, optionsFor(launcher, outcomes));
      startRun(item, c.writes);
      launcher.runsHang = c.hangs;
    }
    EXPECT_EQ(launcher.events, c.events);
    EXPECT_EQ(outcomes, c.outcomes);
    // A write's wait is its bound from its start; a removal's that of a run waiting for it.
    if (c.hangs) {
      EXPECT_EQ(launcher.waitedFor[1], std::chrono::seconds(c.writes ? 150 : 15));
    }
  }
  RecordingLauncher launcher;
  { PrintServerItem item(launcher, kTool, kServer); }
  EXPECT_THAT(launcher.events, ElementsAre());
}

TEST_F(PrintServerItemTest, ToolThatCannotStartIsDroppedAndNotWaitedFor) {
  launcher_.behaviour = RecordingLauncher::Behaviour::cannotStart;
  item_.removeStoredItem();
  launcher_.behaviour = RecordingLauncher::Behaviour::starts;
  item_.storeLogin("alice", "secret");
  item_.removeStoredItem();

  // The failed start takes no number and leaves no run behind. The write therefore starts at once,
  // with no wait and no repeated removal, which is kept for a removal that had to be ended.
  EXPECT_THAT(launcher_.events, ElementsAre("cannot start", "start 1", "wait 1", "start 2"));
}

TEST_F(PrintServerItemTest, LauncherFailuresNeverReachTheCaller) {
  launcher_.behaviour = RecordingLauncher::Behaviour::throws;
  // Both calls are noexcept, so an exception let out of them would end the whole test program.
  EXPECT_NO_THROW(item_.removeStoredItem());
  EXPECT_NO_THROW(item_.storeLogin("alice", "secret"));

  launcher_.behaviour = RecordingLauncher::Behaviour::starts;
  item_.removeStoredItem();
  launcher_.waitThrows = true;
  EXPECT_NO_THROW(item_.storeLogin("alice", "secret"));
  // A failed wait drops the run that was to follow it, since it might not have kept the order,
  // and is not tried again.
  launcher_.waitThrows = false;
  item_.removeStoredItem();

  // The two "throws" are the first removal and the first write. The second write leaves only its
  // "wait 1", so "start 2" is the closing removal, started without another wait for run 1.
  EXPECT_THAT(launcher_.events, ElementsAre("throws", "throws", "start 1", "wait 1", "start 2"));
}

}  // namespace
}  // namespace credentials
