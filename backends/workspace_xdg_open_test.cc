/*
 * Tests the xdg-open workspace at two levels. A recording launcher that starts nothing shows which
 * program and arguments are asked for, and which texts are turned away first. Real shell scripts,
 * run through the posix_spawn launcher, then show that openURL does not wait, that failures are
 * told later, and that ended openers are reaped. The scripts and the tests signal each other
 * through files in a temporary folder, and the tests poll for them with a bound on the wait.
 */
#include "backends/workspace_xdg_open.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "backends/process_posix_spawn.h"

namespace backends {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Records what it is asked to start; reaping may come from another thread.
class RecordingLauncher final : public platform::ProcessLauncher {
 public:
  struct Start {
    std::string path;
    std::vector<std::string> arguments;
    bool hadInput = false;
  };

  std::optional<platform::StartedProcess> start(const std::string& path,
                                                const std::vector<std::string>& arguments,
                                                std::optional<std::string_view> input) override {
    std::lock_guard lock(mutex_);
    // Recorded before the outcome is decided, so a start made to fail is counted too.
    starts_.push_back({path, arguments, input.has_value()});
    if (!startSucceeds) return std::nullopt;
    // The count serves as the process id, 1 for the first start; no process stands behind it.
    return platform::StartedProcess{static_cast<std::int64_t>(starts_.size())};
  }
  // Returns at once, so the helper thread that the workspace's destructor starts for each opener
  // ends without a real process to wait for.
  void waitForExit(const platform::StartedProcess&) override {}
  bool waitForExitWithin(const platform::StartedProcess&, std::chrono::milliseconds) override {
    return true;
  }
  void terminate(const platform::StartedProcess&, std::chrono::milliseconds) override {}

  // Hands out a copy made under the lock, so that a test never reads the list while another thread
  // uses it.
  std::vector<Start> starts() {
    std::lock_guard lock(mutex_);
    return starts_;
  }

  bool startSucceeds = true;

 private:
  std::mutex mutex_;
  std::vector<Start> starts_;
};

TEST(XdgOpenWorkspace, HandsTheAddressToTheOpenerAsItsOneArgument) {
  auto launcher = std::make_shared<RecordingLauncher>();
  XdgOpenWorkspace workspace(launcher, "/opt/opener");
  EXPECT_TRUE(workspace.openURL("https://printers.example.org/help?a=1&b=2"));
  const auto starts = launcher->starts();
  // Fatal, because the lines below index the first element.
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].path, "/opt/opener");
  EXPECT_EQ(starts[0].arguments,
            std::vector<std::string>{"https://printers.example.org/help?a=1&b=2"});
  EXPECT_FALSE(starts[0].hadInput);
}

TEST(XdgOpenWorkspace, DefaultsToTheSystemOpener) {
  auto launcher = std::make_shared<RecordingLauncher>();
  XdgOpenWorkspace workspace(launcher);
  workspace.openURL("https://printers.example.org/");
  ASSERT_EQ(launcher->starts().size(), 1u);
  EXPECT_EQ(launcher->starts()[0].path, "/usr/bin/xdg-open");
}

// With no process to watch, openURL must report the failure itself: endedInFailure only tells of
// openers that did start.
TEST(XdgOpenWorkspace, AnOpenerThatCannotStartIsAFailure) {
  auto launcher = std::make_shared<RecordingLauncher>();
  launcher->startSucceeds = false;
  XdgOpenWorkspace workspace(launcher, "/opt/opener");
  EXPECT_FALSE(workspace.openURL("https://printers.example.org/"));
}

TEST(XdgOpenWorkspace, OnlyAbsoluteUrlsAreHandedOver) {
  struct Case {
    const char* text;
    bool accepted;
  };
  // The refused texts cover each rule of isAbsoluteUrl: no colon at all, nothing before or after
  // it, a first character that is not a letter, and a space or a non-ASCII byte within the scheme.
  const Case cases[] = {
      {"https://printers.example.org/", true},
      {"mailto:help@example.org", true},
      {"svn+ssh://host/repo", true},
      {"x-custom.app:thing", true},
      {"", false},
      {"printers.example.org", false},
      {"--help", false},
      {"-https://x", false},
      {":nothing", false},
      {"https:", false},
      {"1http://x", false},
      {"ht tp://x", false},
      {"h\xC3\xA9://x", false},
      {"/etc/passwd", false},
  };
  for (const auto& c : cases) {
    // A new launcher for each case, so that the count below is 1 or 0 for this text alone.
    auto launcher = std::make_shared<RecordingLauncher>();
    XdgOpenWorkspace workspace(launcher, "/opt/opener");
    EXPECT_EQ(workspace.openURL(c.text), c.accepted) << c.text;
    EXPECT_EQ(launcher->starts().size(), c.accepted ? 1u : 0u) << c.text;
  }
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tries the condition up to 2000 times, 10 ms apart, then once more after the last sleep. The
// condition runs many times, so one with side effects must allow for that; the tests below use
// this to poll endedInFailure.
template <typename Condition>
bool eventually(Condition condition) {
  for (auto waited = 0ms; waited < 20s; waited += 10ms) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

// A stand-in opener that records its arguments and its process id, then stays until released.
class ScriptedOpener : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/workspace_xdg_open_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    script_ = folder_ / "opener";
    // Each file is written under a .part name and then renamed, so a test that sees it sees it
    // whole. The pid file comes last: once it exists, args is complete too. The temporary stream
    // closes the script at the end of this statement, before anything runs it; Linux refuses to
    // execute a file still open for writing.
    std::ofstream(script_) << "#!/bin/sh\n"
                           << "cd '" << folder_.string() << "' || exit 1\n"
                           << "printf '%s\\n' \"$#\" \"$@\" > args.part && mv args.part args\n"
                           << "echo $$ > pid.part && mv pid.part pid\n"
                           << "while [ ! -e release ]; do sleep 0.01; done\n";
    fs::permissions(script_, fs::perms::owner_all);
  }
  void TearDown() override {
    release();
    fs::remove_all(folder_);
  }
  // Only the file's existence counts, since the script's loop tests nothing else.
  void release() { std::ofstream(folder_ / "release").flush(); }

  fs::path folder_;
  fs::path script_;
};

// The posix_spawn launcher, noting each exit status it has given.
class NotingLauncher final : public platform::ProcessLauncher {
 public:
  std::optional<platform::StartedProcess> start(const std::string& path,
                                                const std::vector<std::string>& arguments,
                                                std::optional<std::string_view> input) override {
    return real_.start(path, arguments, input);
  }
  void waitForExit(const platform::StartedProcess& process) override { real_.waitForExit(process); }
  bool waitForExitWithin(const platform::StartedProcess& process,
                         std::chrono::milliseconds timeout) override {
    return real_.waitForExitWithin(process, timeout);
  }
  std::optional<int> exitStatusWithin(const platform::StartedProcess& process,
                                      std::chrono::milliseconds timeout) override {
    const auto status = real_.exitStatusWithin(process, timeout);
    // An opener still running gives no status and leaves no entry, so an empty list means that no
    // end has been seen yet.
    if (status) statuses.push_back(*status);
    return status;
  }
  void terminate(const platform::StartedProcess& process,
                 std::chrono::milliseconds grace) override {
    real_.terminate(process, grace);
  }
  // Used without a lock: only endedInFailure leads here, and the tests call it from their own
  // thread. The reaping thread goes through waitForExit instead.
  std::vector<int> statuses;

 private:
  PosixSpawnLauncher real_;
};

TEST_F(ScriptedOpener, AnswersAtOnceWithoutAShellAndTellsOfTheOpenersEndLater) {
  auto launcher = std::make_shared<NotingLauncher>();
  XdgOpenWorkspace workspace(launcher, script_.string());
  // A shell reading this text again would split it at the space and run the command substitution,
  // which would create a file named pwned.
  const std::string url = "https://example.org/a b?x='1';$(touch pwned)&y=\"2\"";

  // std::launch::async forces a thread of its own; a deferred call would never become ready in
  // wait_for. The script loops until released, so a ready result shows that openURL did not wait
  // for its end.
  auto opened = std::async(std::launch::async, [&] { return workspace.openURL(url); });
  ASSERT_EQ(opened.wait_for(20s), std::future_status::ready)
      << "openURL waited for the opener to end";
  EXPECT_TRUE(opened.get()) << "an opener still going is running the browser";

  ASSERT_TRUE(eventually([&] { return fs::exists(folder_ / "pid"); }));
  // The script writes its argument count first, then each argument on a line, so "1" shows that
  // the address arrived unsplit.
  EXPECT_EQ(readFile(folder_ / "args"), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists(folder_ / "pwned"));
  EXPECT_TRUE(workspace.endedInFailure().empty()) << "the opener still runs";
  EXPECT_TRUE(launcher->statuses.empty());

  // std::stol stops at the newline that echo wrote after the number.
  const auto proc = "/proc/" + std::to_string(std::stol(readFile(folder_ / "pid")));
  release();
  // The test is the opener's parent: its /proc entry goes only once someone has reaped it.
  EXPECT_TRUE(eventually([&] {
    // This call does the reaping as well as the checking: it asks for the exit status without
    // waiting, and the workspace drops the opener once it has one.
    EXPECT_TRUE(workspace.endedInFailure().empty()) << "it ended with status 0";
    return !fs::exists(proc);
  })) << "the ended opener was not reaped";
  // Exactly one entry, although the poll may have run many times: an opener that has given its
  // status is not asked again.
  EXPECT_EQ(launcher->statuses, std::vector<int>{0});
}

TEST_F(ScriptedOpener, AnOpenerStillGoingWhenTheWorkspaceGoesIsReapedAsItEnds) {
  std::string proc;
  {
    // The workspace gets the only reference to the launcher here, so after the block it lives on
    // only through the helper thread's copy.
    XdgOpenWorkspace workspace(std::make_shared<PosixSpawnLauncher>(), script_.string());
    EXPECT_TRUE(workspace.openURL("https://printers.example.org/"));
    ASSERT_TRUE(eventually([&] { return fs::exists(folder_ / "pid"); }));
    proc = "/proc/" + std::to_string(std::stol(readFile(folder_ / "pid")));
  }
  // The script has not been released, so its entry shows that the destructor did not end the
  // opener.
  EXPECT_TRUE(fs::exists(proc));
  release();
  // The workspace is gone and nobody polls any more, so only the helper thread can have reaped the
  // process.
  EXPECT_TRUE(eventually([&] { return !fs::exists(proc); })) << "the ended opener was not reaped";
}

// As xdg-open does once it has handed the address over or found no way to open it: only status
// 0 is a page opened, whenever the opener ends.
TEST(XdgOpenWorkspace, TheOpenersExitStatusSaysWhetherThePageOpened) {
  struct Case {
    const char* name;
    const char* script;
    bool opened;
  };
  // Death by a signal must count as a failure like any non-zero status. The cases that sleep give
  // no status on the first polls and must be told of all the same.
  const Case cases[] = {
      {"handed over", "exit 0", true},
      {"no method available", "echo 'xdg-open: no method available for opening' >&2; exit 4",
       false},
      {"the browser failed", "exit 3", false},
      {"killed", "kill -9 $$", false},
      {"handed over after a while", "sleep 0.3; exit 0", true},
      {"failed after a while", "sleep 0.3; exit 1", false},
  };
  char pattern[] = "/tmp/workspace_xdg_open_test.XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto opener = folder / "opener";
    std::ofstream(opener) << "#!/bin/sh\n" << c.script << "\n";
    fs::permissions(opener, fs::perms::owner_all);
    auto launcher = std::make_shared<NotingLauncher>();
    XdgOpenWorkspace workspace(launcher, opener.string());
    EXPECT_TRUE(workspace.openURL("https://printers.example.org/help")) << "it started";
    // Gathered across polls, because a failure is returned only by the call that finds the opener
    // ended; later calls leave it out.
    std::vector<std::string> failed;
    EXPECT_TRUE(eventually([&] {
      for (auto& url : workspace.endedInFailure()) failed.push_back(url);
      // Waits for a noted status rather than for a failure, as a successful opener never adds one.
      return !launcher->statuses.empty();
    }));
    EXPECT_EQ(failed, c.opened ? std::vector<std::string>{}
                               : std::vector<std::string>{"https://printers.example.org/help"});
    EXPECT_TRUE(workspace.endedInFailure().empty()) << "each failure is told once";
    fs::remove(opener);
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace backends
