#include "backends/process_posix_spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

namespace backends {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True when the process has no child left, ended or running.
bool noChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

std::set<std::string> openDescriptors(pid_t pid) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The state letter of /proc/PID/stat: R running, S asleep, Z ended and not yet reaped, ...
char processState(const std::string& proc) {
  const std::string stat = readFile(proc + "/stat");
  const auto afterName = stat.rfind(") ");
  return afterName == std::string::npos ? '?' : stat[afterName + 2];
}

// The signals a process ignores, one bit each, signal 1 the lowest.
unsigned long long ignoredSignals(const std::string& proc) {
  const std::string status = readFile(proc + "/status");
  const auto at = status.find("SigIgn:\t");
  return at == std::string::npos ? ~0ull : std::stoull(status.substr(at + 8, 16), nullptr, 16);
}

class PosixSpawnLauncherTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/process_posix_spawn_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    stopSleeper();
    fs::remove_all(folder_);
  }

  // Also after a failed assertion, so that no child is left for the tests after this one.
  void stopSleeper() {
    if (!sleeper_) return;
    ::kill(static_cast<pid_t>(sleeper_->id), SIGKILL);
    launcher_.waitForExit(*std::exchange(sleeper_, std::nullopt));
  }

  // Runs a shell command to its end; the command finds the output file as $0.
  std::string runShell(const std::string& command, std::vector<std::string> arguments,
                       std::optional<std::string_view> standardInput) {
    const fs::path output = folder_ / "output";
    arguments.insert(arguments.begin(), {"-c", command, output.string()});
    const auto process = launcher_.start("/bin/sh", arguments, standardInput);
    EXPECT_TRUE(process.has_value());
    if (!process) return {};
    launcher_.waitForExit(*process);
    EXPECT_TRUE(noChildLeft());
    return readFile(output);
  }

  PosixSpawnLauncher launcher_;
  fs::path folder_;
  std::optional<platform::StartedProcess> sleeper_;
};

TEST_F(PosixSpawnLauncherTest, EachArgumentReachesTheProgramWhole) {
  const std::vector<std::string> arguments = {
      "",
      "two words",
      "quotes ' and \"",
      "-leading",
      "$HOME *; exit 3",
      "\xC3\xA9 \xE5\xB1\xB1",
      "back\\slash",
      "",
  };
  const std::string output = runShell(R"(printf '%s\0' "$@" > "$0")", arguments, std::nullopt);

  std::vector<std::string> received;
  std::istringstream in(output);
  for (std::string piece; std::getline(in, piece, '\0');) received.push_back(piece);
  EXPECT_EQ(received, arguments);
}

TEST_F(PosixSpawnLauncherTest, StandardInputArrivesWholeAndThenEnds) {
  std::string large;
  for (int i = 0; large.size() < 300 * 1024; ++i) large += static_cast<char>(i * 7 % 256);
  const struct {
    const char* name;
    std::optional<std::string> input;
    std::string expected;
  } cases[] = {
      {"none", std::nullopt, ""},
      {"empty", "", ""},
      {"short", std::string("pass word\n\0tail", 15), std::string("pass word\n\0tail", 15)},
      {"larger than a default pipe", large, large},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto input =
        c.input ? std::optional<std::string_view>(*c.input) : std::optional<std::string_view>();
    EXPECT_EQ(runShell(R"(cat > "$0")", {}, input), c.expected);
  }
}

// A program that never reads its input must not hold up the caller, and while it runs nothing of
// what it was handed shows outside the pipe.
TEST_F(PosixSpawnLauncherTest, ProgramThatNeverReadsRunsWithOnlyItsThreeDescriptors) {
  const std::string secret = "pw-that-must-stay-in-the-pipe";
  std::string input = secret + std::string(200 * 1024, 'x');

  // What the caller has open or ignores must not reach the child.
  const int stray = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 0);
  const auto previous = std::signal(SIGTERM, SIG_IGN);

  const auto process = launcher_.start("/bin/sleep", {"30"}, input);
  std::signal(SIGTERM, previous);
  ::close(stray);
  ASSERT_TRUE(process.has_value());
  const auto pid = static_cast<pid_t>(process->id);
  const std::string proc = "/proc/" + std::to_string(pid);
  sleeper_ = process;

  // The call returns once the program is being loaded; the loader still opens files of its own
  // then. Sleeping is the first thing the program does once it has been loaded.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (processState(proc) != 'S' && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(processState(proc), 'S');

  EXPECT_EQ(readFile(proc + "/cmdline"), std::string("/bin/sleep\0"
                                                     "30\0",
                                                     14));
  EXPECT_EQ(readFile(proc + "/environ").find(secret), std::string::npos);
  EXPECT_EQ(openDescriptors(pid), (std::set<std::string>{"0", "1", "2"}));
  EXPECT_EQ(fs::read_symlink(proc + "/fd/1"), "/dev/null");
  EXPECT_EQ(fs::read_symlink(proc + "/fd/2"), "/dev/null");
  EXPECT_EQ(fs::read_symlink(proc + "/fd/0").string().rfind("pipe:", 0), 0u);
  EXPECT_FALSE(ignoredSignals(proc) & (1ull << (SIGTERM - 1)));

  stopSleeper();
  EXPECT_TRUE(noChildLeft());
}

TEST_F(PosixSpawnLauncherTest, MissingProgramIsNotStartedAndLeavesNoChild) {
  EXPECT_FALSE(launcher_.start((folder_ / "no-such-tool").string(), {"-l", "x"}, "secret"));
  EXPECT_FALSE(launcher_.start((folder_).string(), {}, std::nullopt));
  EXPECT_TRUE(noChildLeft());
}

// The program would otherwise receive the text only up to the NUL: another account, another file.
TEST_F(PosixSpawnLauncherTest, NulInThePathOrAnArgumentIsRefusedAndNothingRuns) {
  const fs::path marker = folder_ / "ran";
  const std::string command = "echo \"$@\" > '" + marker.string() + "'";
  const std::string withNul("ali\0ce-and-then-some-more", 26);
  const struct {
    const char* name;
    std::string path;
    std::vector<std::string> arguments;
  } cases[] = {
      {"argument", "/bin/sh", {"-c", command, "sh", withNul}},
      {"argument that is only a NUL", "/bin/sh", {"-c", command, "sh", std::string(1, '\0')}},
      {"first argument", "/bin/sh", {"-c", command + std::string("\0; exit 1", 9)}},
      {"path", std::string("/bin/sh\0/ignored", 17), {"-c", command}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(launcher_.start(c.path, c.arguments, "input"), std::nullopt);
    EXPECT_TRUE(noChildLeft());
    EXPECT_FALSE(fs::exists(marker));
  }
  // The same command without the NUL does run.
  const auto process = launcher_.start("/bin/sh", {"-c", command, "sh", "alice"}, std::nullopt);
  ASSERT_TRUE(process);
  launcher_.waitForExit(*process);
  EXPECT_EQ(readFile(marker), "alice\n");
}

TEST_F(PosixSpawnLauncherTest, BoundedWaitReapsAnEndedProgramAndLeavesARunningOne) {
  sleeper_ = launcher_.start("/bin/sleep", {"30"}, std::nullopt);
  ASSERT_TRUE(sleeper_);
  EXPECT_FALSE(launcher_.waitForExitWithin(*sleeper_, std::chrono::milliseconds(0)));
  EXPECT_FALSE(launcher_.waitForExitWithin(*sleeper_, std::chrono::milliseconds(50)));
  EXPECT_EQ(processState("/proc/" + std::to_string(sleeper_->id)), 'S');
  stopSleeper();

  const auto quick = launcher_.start("/bin/true", {}, std::nullopt);
  ASSERT_TRUE(quick);
  EXPECT_TRUE(launcher_.waitForExitWithin(*quick, std::chrono::seconds(10)));
  EXPECT_TRUE(noChildLeft());

  // A zero time-out takes an ended program away too, never blocking.
  const auto ended = launcher_.start("/bin/true", {}, std::nullopt);
  ASSERT_TRUE(ended);
  const std::string proc = "/proc/" + std::to_string(ended->id);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (processState(proc) != 'Z' && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(processState(proc), 'Z');
  EXPECT_TRUE(launcher_.waitForExitWithin(*ended, std::chrono::milliseconds(0)));
  EXPECT_TRUE(noChildLeft());
}

TEST_F(PosixSpawnLauncherTest, TerminateAsksFirstAndForcesAfterTheGrace) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    std::string script;
    // Whether the program had the time to say it was asked.
    bool asked;
  };
  const fs::path said = folder_ / "said";
  const Case cases[] = {
      {"ends when asked",
       "trap 'echo asked > " + said.string() + "; exit 0' TERM; " + "echo ready > " +
           said.string() + "; while :; do sleep 0.01; done",
       true},
      {"ignores the request",
       "trap '' TERM; echo ready > " + said.string() + "; while :; do sleep 0.01; done", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(said);
    const auto process = launcher_.start("/bin/sh", {"-c", c.script}, std::nullopt);
    ASSERT_TRUE(process);
    const auto ready = std::chrono::steady_clock::now() + 10s;
    while (readFile(said) != "ready\n" && std::chrono::steady_clock::now() < ready) {
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(readFile(said), "ready\n");

    launcher_.terminate(*process, 200ms);
    EXPECT_TRUE(noChildLeft());
    EXPECT_EQ(readFile(said), c.asked ? "asked\n" : "ready\n");
  }
}

}  // namespace
}  // namespace backends
