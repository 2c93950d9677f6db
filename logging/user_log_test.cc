// The per-user log: where it is, its folder's and its file's modes, what it refuses, and its
// bound over many runs.
#include "logging/user_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "logging/log_line.h"
#include "logging/user_state_folder.h"

namespace logging {
namespace {

using ::testing::HasSubstr;

// A state folder of the test's own, in XDG_STATE_HOME, put back as it was afterwards.
class UserLogTest : public ::testing::Test {
 protected:
  UserLogTest() {
    char pattern[] = "/tmp/user-log-XXXXXX";
    base_ = ::mkdtemp(pattern);
    if (const char* before = std::getenv("XDG_STATE_HOME")) stateBefore_ = before;
    if (const char* before = std::getenv("HOME")) homeBefore_ = before;
    ::setenv("XDG_STATE_HOME", (base_ / "state").c_str(), 1);
  }
  ~UserLogTest() override {
    restore("XDG_STATE_HOME", stateBefore_);
    restore("HOME", homeBefore_);
    std::filesystem::remove_all(base_);
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  static std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static mode_t modeOf(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
  }
  static std::string refusalOf(std::string_view program = "installer-host") {
    try {
      UserLog::open(program);
      return "opened";
    } catch (const LogOpenError& error) {
      return error.what();
    }
  }

  std::filesystem::path base_;
  std::optional<std::string> stateBefore_;
  std::optional<std::string> homeBefore_;
};

TEST_F(UserLogTest, LiesInTheStateFolderOrUnderTheHomeFolder) {
  EXPECT_EQ(userLogPath("installer-host"), base_ / "state/brelm-printers/installer-host.log");
  ::setenv("HOME", (base_ / "home").c_str(), 1);
  for (const char* unusable : {"", "relative/state"}) {
    ::setenv("XDG_STATE_HOME", unusable, 1);
    EXPECT_EQ(userLogPath("brelm-print-agent"),
              base_ / "home/.local/state/brelm-printers/brelm-print-agent.log")
        << unusable;
  }
  ::unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(userStateFolderPath(), base_ / "home/.local/state/brelm-printers");
}

// The folders it makes are the user's alone whatever the umask; a folder or file that was there
// with a looser mode is narrowed.
TEST_F(UserLogTest, IsAFileOfModeSixHundredInAFolderOfModeSevenHundred) {
  const mode_t before = ::umask(0);
  { UserLog::open("installer-host").append("one\n"); }
  EXPECT_EQ(modeOf(base_ / "state"), 0700u);
  EXPECT_EQ(modeOf(base_ / "state/brelm-printers"), 0700u);
  EXPECT_EQ(modeOf(base_ / "state/brelm-printers/installer-host.log"), 0600u);
  ::chmod((base_ / "state/brelm-printers").c_str(), 0755);
  ::chmod((base_ / "state/brelm-printers/installer-host.log").c_str(), 0644);
  { UserLog::open("installer-host").append("two\n"); }
  ::umask(before);
  EXPECT_EQ(modeOf(base_ / "state/brelm-printers"), 0700u);
  EXPECT_EQ(modeOf(base_ / "state/brelm-printers/installer-host.log"), 0600u);
  EXPECT_EQ(contents(base_ / "state/brelm-printers/installer-host.log"), "one\n\ntwo\n");
}

TEST_F(UserLogTest, RefusesALinkAFifoOrAFileInThePlaceOfItsFolderOrFile) {
  std::filesystem::create_directories(base_ / "state");
  std::filesystem::create_directories(base_ / "elsewhere");
  const auto folder = base_ / "state/brelm-printers";
  struct Case {
    const char* what;
    std::function<void()> plant;
    const char* says;
  };
  const Case cases[] = {
      {"the folder a link",
       [&] { std::filesystem::create_directory_symlink(base_ / "elsewhere", folder); },
       "is a symbolic link"},
      {"the folder a file", [&] { std::ofstream(folder) << "x"; }, "is not a folder"},
      {"the file a link",
       [&] {
         std::filesystem::create_directory(folder);
         std::filesystem::create_symlink(base_ / "elsewhere/theirs", folder / "installer-host.log");
       },
       "is a symbolic link"},
      {"the file a FIFO",
       [&] {
         std::filesystem::create_directory(folder);
         ::mkfifo((folder / "installer-host.log").c_str(), 0600);
       },
       "is a FIFO"},
      {"the file a folder",
       [&] { std::filesystem::create_directories(folder / "installer-host.log"); },
       "Is a directory"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(folder);
    c.plant();
    EXPECT_THAT(refusalOf(), HasSubstr(c.says)) << c.what;
    EXPECT_THAT(refusalOf(), HasSubstr(folder.string())) << c.what;
  }
  std::filesystem::remove_all(folder);
  EXPECT_TRUE(std::filesystem::is_empty(base_ / "elsewhere"));
}

// Runs of every size, one after another: the file never grows beyond its two shares, the newest
// runs stay whole and in order, and a run larger than its share says where it was cut.
TEST_F(UserLogTest, KeepsTheLastRunsWithinItsBound) {
  const UserLogShares shares{.earlierRuns = 2000, .thisRun = 1000};
  const auto path = base_ / "state/brelm-printers/installer-host.log";
  for (int run = 0; run < 60; ++run) {
    UserLog log = UserLog::open("installer-host", shares);
    const int lines = run % 7 == 0 ? 40 : run % 5;  // some runs over their share, some empty
    for (int i = 0; i < lines; ++i) {
      log.append("run " + std::to_string(run) + " line " + std::to_string(i) +
                 " ........................\n");
    }
    ASSERT_LE(std::filesystem::file_size(path), shares.earlierRuns + shares.thisRun + 2)
        << "after run " << run;
  }
  const std::string text = contents(path);
  EXPECT_THAT(text, HasSubstr("run 59 line 3 "));
  EXPECT_THAT(text, HasSubstr("run 58 line 2 "));
  EXPECT_THAT(text, ::testing::Not(HasSubstr("run 1 ")));
  EXPECT_THAT(text, ::testing::Not(HasSubstr("\n\n\n")));
  // Each run kept is whole: its first line is its line 0, its last follows on.
  std::istringstream runs(text);
  int lastRun = -1;
  for (std::string line; std::getline(runs, line);) {
    if (line.empty() || line.find("run ") != 0) continue;
    const int run = std::stoi(line.substr(4));
    if (run != lastRun) {
      EXPECT_THAT(line, HasSubstr(" line 0 ")) << "run " << run << " not whole";
    }
    EXPECT_GE(run, lastRun);
    lastRun = run;
  }
  // The largest run kept says it was cut.
  {
    UserLog log = UserLog::open("installer-host", shares);
    for (int i = 0; i < 100; ++i) log.append(std::string(50, 'x') + "\n");
  }
  EXPECT_THAT(contents(path), HasSubstr("the rest of this run is not kept: the log keeps 1000 "
                                        "bytes of each run\n"));
}

}  // namespace
}  // namespace logging
