#include "host/printing/print_agent_start.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "testing/private_folder.h"

namespace host_printing {
namespace {

using namespace std::chrono_literals;

struct Started {
  pid_t pid;
  pid_t parent;
  pid_t session;
  int descriptors;
};

class PrintAgentStart : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("AGENT_STAND_IN_RECORD", record_.c_str(), 1); }
  void TearDown() override {
    // The agents are detached and pause until a signal comes, so without this they would outlive
    // the test.
    for (const auto& started : records()) ::kill(started.pid, SIGTERM);
    ::unsetenv("AGENT_STAND_IN_RECORD");
  }

  // A file that does not exist yet gives an empty list, and reading stops at the first line that
  // does not parse in full.
  std::vector<Started> records() {
    std::vector<Started> all;
    std::ifstream in(record_);
    Started s{};
    while (in >> s.pid >> s.parent >> s.session >> s.descriptors) all.push_back(s);
    return all;
  }

  // Waits at most about 5 seconds (500 times 10 ms) and then returns what there is, so the caller
  // must check the count.
  std::vector<Started> awaitRecords(std::size_t count) {
    for (int i = 0; i < 500 && records().size() < count; ++i) std::this_thread::sleep_for(10ms);
    return records();
  }

  // The order of these three matters: each is initialised from the one before it.
  testing_support::PrivateFolder private_{"print-agent-start"};
  const std::string folder_ = private_.path();
  const std::string record_ = folder_ + "/record";
};

TEST_F(PrintAgentStart, StartsItDetachedOnceAndAgainAfterItEnded) {
  // A descriptor of the installer's that the agent must not inherit.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 0);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(startAgentUnlessRunning(AGENT_STAND_IN), "");
  // Never waited for: the stand-in runs on until a signal.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  auto started = awaitRecords(1);
  ::close(leaked);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_NE(started[0].parent, ::getpid()) << "not the installer's child";
  EXPECT_NE(started[0].session, ::getsid(0)) << "a session of its own";
  // The descriptor opened above lacks O_CLOEXEC, so a count of 3 shows that the start closed it
  // before the exec.
  EXPECT_EQ(started[0].descriptors, 3) << "its standard ones alone";
  // No child of ours is left to reap.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_TRUE(agentRuns(AGENT_STAND_IN));

  EXPECT_EQ(startAgentUnlessRunning(AGENT_STAND_IN), "");
  // That nothing happens cannot be awaited, so a second agent gets this long to leave its line.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(records().size(), 1u) << "started while it runs";

  ::kill(started[0].pid, SIGTERM);
  // The agent is not a child of this process and cannot be waited for, so its end is seen by
  // polling /proc.
  for (int i = 0; i < 500 && agentRuns(AGENT_STAND_IN); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(agentRuns(AGENT_STAND_IN));
  EXPECT_EQ(startAgentUnlessRunning(AGENT_STAND_IN), "");
  EXPECT_EQ(awaitRecords(2).size(), 2u);
}

TEST_F(PrintAgentStart, AnAgentOfAnotherSessionBusDoesNotCount) {
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::optional<std::string> previous =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/first-session", 1);
  ASSERT_EQ(startAgentUnlessRunning(AGENT_STAND_IN), "");
  ASSERT_EQ(awaitRecords(1).size(), 1u);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/second-session", 1);
  // The running agent keeps the environment it was started with, so changing the variable here
  // makes its bus differ from ours.
  EXPECT_FALSE(agentRuns(AGENT_STAND_IN));
  ASSERT_EQ(startAgentUnlessRunning(AGENT_STAND_IN), "");
  EXPECT_EQ(awaitRecords(2).size(), 2u);
  if (previous) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", previous->c_str(), 1);
  } else {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

// The path does not resolve, so agentRuns says false, and the access check then returns its
// message before any fork.
TEST_F(PrintAgentStart, AMissingAgentIsSaid) {
  const auto why = startAgentUnlessRunning(folder_ + "/brelm-print-agent");
  EXPECT_NE(why.find("cannot be run"), std::string::npos) << why;
  EXPECT_FALSE(agentRuns(folder_ + "/brelm-print-agent"));
}

}  // namespace
}  // namespace host_printing
