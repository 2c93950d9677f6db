#include "credentials/print_server_item.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "testing/fakes/recording_launcher.h"
#include "testing/keychain_tool_arguments.h"

namespace credentials {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

constexpr char kTool[] = "/opt/test/bin/keychain-tool";
constexpr char kServer[] = "192.0.2.44";

using fakes::RecordingLauncher;

class PrintServerItemTest : public testing::Test {
 protected:
  RecordingLauncher launcher_;
  PrintServerItem item_{launcher_, kTool, kServer};
};

std::vector<std::string> writeArguments(const std::string& login) {
  return testing_support::printServerWriteArguments(login, kServer);
}

TEST_F(PrintServerItemTest, RemovalRunsTheToolOnTheLabelAlone) {
  item_.removeStoredItem();

  ASSERT_EQ(launcher_.runs.size(), 1u);
  EXPECT_EQ(launcher_.runs[0].path, kTool);
  EXPECT_THAT(launcher_.runs[0].arguments,
              ElementsAre("delete-internet-password", "-l", "WENDIXPRINTER"));
  EXPECT_EQ(launcher_.runs[0].standardInput, std::nullopt);
}

TEST_F(PrintServerItemTest, WritePassesTheLoginAsOneArgumentAndThePasswordOnlyOnStandardInput) {
  const char* logins[] = {
      "alice",
      " spaced  login ",
      "o'brien \"the\" q",
      "-leading-dash",
      "J\xC3\xB6rg \xE5\xB1\xB1\xE7\x94\xB0",
      "",
  };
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
    EXPECT_EQ(run.standardInput, password);
    // Handed over from the caller's own bytes: no copy is left behind to wipe.
    EXPECT_EQ(run.standardInputBytes, password.data());
    EXPECT_THAT(run.arguments, Not(Contains(password)));
  }
}

TEST_F(PrintServerItemTest, EachRunWaitsForTheOneBeforeAndNeverForItself) {
  item_.removeStoredItem();
  EXPECT_THAT(launcher_.events, ElementsAre("start 1"));

  item_.storeLogin("alice", "first");
  item_.removeStoredItem();
  item_.storeLogin("bob", "second");

  EXPECT_THAT(launcher_.events, ElementsAre("start 1", "wait 1", "start 2", "wait 2", "start 3",
                                            "wait 3", "start 4"));
}

TEST_F(PrintServerItemTest, EachWaitIsBoundedAndARunStillGoingIsEndedBeforeTheNext) {
  launcher_.runsHang = true;
  item_.removeStoredItem();
  item_.storeLogin("alice", "secret");
  item_.removeStoredItem();

  EXPECT_THAT(launcher_.events, ElementsAre("start 1", "wait 1", "terminate 1", "start 2", "wait 2",
                                            "terminate 2", "start 3"));
  EXPECT_THAT(launcher_.waitTimeouts,
              ElementsAre(std::chrono::seconds(15), std::chrono::seconds(15)));
  EXPECT_THAT(launcher_.terminateGraces,
              ElementsAre(std::chrono::seconds(2), std::chrono::seconds(2)));
}

TEST_F(PrintServerItemTest, AnEndedRunIsReapedWithoutWaitingAndNotWaitedForAgain) {
  item_.reapEndedRun();
  item_.removeStoredItem();
  item_.reapEndedRun();
  item_.reapEndedRun();
  item_.storeLogin("alice", "secret");
  launcher_.runsHang = true;
  item_.reapEndedRun();
  launcher_.runsHang = false;
  item_.removeStoredItem();

  EXPECT_THAT(launcher_.events,
              ElementsAre("start 1", "look 1", "start 2", "look 2", "wait 2", "start 3"));
}

TEST_F(PrintServerItemTest, GoingAwayWaitsBoundedForTheLastRunAndLeavesItGoing) {
  for (const bool hangs : {false, true}) {
    SCOPED_TRACE(hangs ? "hangs" : "ends");
    RecordingLauncher launcher;
    {
      PrintServerItem item(launcher, kTool, kServer);
      item.removeStoredItem();
      item.storeLogin("alice", "secret");
      launcher.runsHang = hangs;
    }
    EXPECT_THAT(launcher.events, ElementsAre("start 1", "wait 1", "start 2", "wait 2"));
    EXPECT_EQ(launcher.waitTimeouts.back(), std::chrono::seconds(15));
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

  EXPECT_THAT(launcher_.events, ElementsAre("cannot start", "start 1", "wait 1", "start 2"));
}

TEST_F(PrintServerItemTest, LauncherFailuresNeverReachTheCaller) {
  launcher_.behaviour = RecordingLauncher::Behaviour::throws;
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

  EXPECT_THAT(launcher_.events, ElementsAre("throws", "throws", "start 1", "wait 1", "start 2"));
}

}  // namespace
}  // namespace credentials
