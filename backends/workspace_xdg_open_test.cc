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
    starts_.push_back({path, arguments, input.has_value()});
    if (!startSucceeds) return std::nullopt;
    return platform::StartedProcess{static_cast<std::int64_t>(starts_.size())};
  }
  void waitForExit(const platform::StartedProcess&) override {}
  bool waitForExitWithin(const platform::StartedProcess&, std::chrono::milliseconds) override {
    return true;
  }
  void terminate(const platform::StartedProcess&, std::chrono::milliseconds) override {}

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
    auto launcher = std::make_shared<RecordingLauncher>();
    XdgOpenWorkspace workspace(launcher, "/opt/opener");
    EXPECT_EQ(workspace.openURL(c.text), c.accepted) << c.text;
    EXPECT_EQ(launcher->starts().size(), c.accepted ? 1u : 0u) << c.text;
  }
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
    char pattern[] = "/tmp/workspace_xdg_open_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    script_ = folder_ / "opener";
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
  void release() { std::ofstream(folder_ / "release").flush(); }

  fs::path folder_;
  fs::path script_;
};

TEST_F(ScriptedOpener, StartsWithoutAShellReturnsAtOnceAndReapsTheOpener) {
  XdgOpenWorkspace workspace(std::make_shared<PosixSpawnLauncher>(), script_.string());
  const std::string url = "https://example.org/a b?x='1';$(touch pwned)&y=\"2\"";

  auto opened = std::async(std::launch::async, [&] { return workspace.openURL(url); });
  ASSERT_EQ(opened.wait_for(20s), std::future_status::ready)
      << "openURL waited for the opener to end";
  EXPECT_TRUE(opened.get());

  ASSERT_TRUE(eventually([&] { return fs::exists(folder_ / "pid"); }));
  EXPECT_EQ(readFile(folder_ / "args"), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists(folder_ / "pwned"));

  const auto proc = "/proc/" + std::to_string(std::stol(readFile(folder_ / "pid")));
  release();
  // The test is the opener's parent: its /proc entry goes only once someone has reaped it.
  EXPECT_TRUE(eventually([&] { return !fs::exists(proc); })) << "the ended opener was not reaped";
}

}  // namespace
}  // namespace backends
