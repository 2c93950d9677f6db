/*
 * Exercises the log against real files in a fresh temporary folder per test, and once against a
 * pipe standing in for standard error. Most tests open a log in an inner block, write, and read
 * the file back after the log is destroyed. A fixed moment makes the stamps comparable as exact
 * text.
 */
#include "host/app/administrator_log.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace host {
namespace {

using ::testing::HasSubstr;

class AdministratorLogTest : public ::testing::Test {
 protected:
  AdministratorLogTest() {
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/administrator-log-XXXXXX";
    folder_ = ::mkdtemp(pattern);
  }
  ~AdministratorLogTest() override { std::filesystem::remove_all(folder_); }

  // A file that cannot be opened reads as empty text.
  static std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path folder_;
};

// 2026-12-19 02:54:29.123 UTC
const auto kMoment =
    std::chrono::system_clock::time_point(std::chrono::milliseconds(1797648869123));

TEST_F(AdministratorLogTest, CreatesTheFileForTheUserAloneWhateverTheUmask) {
  const auto path = folder_ / "installer.log";
  // With a zero mask no permission bits are removed on creation, so a file created with too wide a
  // mode would show it here.
  const mode_t before = ::umask(0);
  {
    const auto log = AdministratorLog::open(path);
    log.write("one");
  }
  ::umask(before);
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  // The mask drops the file type bits but keeps setuid, setgid and sticky.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(AdministratorLogTest, AppendsStampedLinesAfterWhatTheFileHeld) {
  const auto path = folder_ / "installer.log";
  std::ofstream(path) << "an earlier run\n";
  {
    const auto log = AdministratorLog::open(path);
    log.write("exchange: done", kMoment);
    log.write("verdict: granted", kMoment + std::chrono::milliseconds(7));
    log.sink()("from the sink");
  }
  const std::string text = contents(path);
  // 17 is the length of "verdict: granted" plus its newline, so the comparison stops before the
  // sink's line. That line carries the current time and can only be matched by pattern, below.
  EXPECT_EQ(text.substr(0, text.rfind("verdict: granted\n") + 17),
            "an earlier run\n"
            "2026-12-19T02:54:29.123Z exchange: done\n"
            "2026-12-19T02:54:29.130Z verdict: granted\n");
  EXPECT_THAT(text, ::testing::MatchesRegex(
                        ".*\n[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z "
                        "from the sink\n"));
}

// A line that came from a server (a certificate's name, libcurl's message) stays one line.
TEST_F(AdministratorLogTest, KeepsEachLineOnOneLine) {
  const auto path = folder_ / "installer.log";
  {
    const auto log = AdministratorLog::open(path);
    const char forged[] = "subject \"CN=a\nforged line\r\x1b[2J\0end\"";
    // The explicit length keeps the NUL inside the text; only the literal's own terminator is
    // dropped.
    log.write(std::string(forged, sizeof forged - 1), kMoment);
  }
  // Each control byte becomes the character at U+2400 plus its value: newline 0x0A gives U+240A,
  // bytes E2 90 8A. The literals are split because the "f" and "e" that follow would otherwise be
  // read as further hex digits.
  EXPECT_EQ(contents(path),
            "2026-12-19T02:54:29.123Z subject \"CN=a\xE2\x90\x8A"
            "forged line\xE2\x90\x8D"
            "\xE2\x90\x9B[2J\xE2\x90\x80"
            "end\"\n");
}

TEST_F(AdministratorLogTest, RefusesWhatCannotBeItsFileSayingWhy) {
  const auto target = folder_ / "someone-elses";
  std::ofstream(target) << "theirs\n";
  std::filesystem::create_symlink(target, folder_ / "link");
  struct Case {
    std::filesystem::path path;
    const char* says;
  };
  const Case cases[] = {
      {folder_ / "link", "is a symbolic link"},
      {folder_ / "no-such-folder" / "installer.log", "No such file or directory"},
      {folder_, "Is a directory"},
      {"", "the log file's name is empty"},
  };
  for (const auto& c : cases) {
    try {
      AdministratorLog::open(c.path);
      ADD_FAILURE() << c.path << " was opened";
    } catch (const LogOpenError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.says)) << c.path;
    }
  }
  // Opening through the link must not have truncated the file it points to.
  EXPECT_EQ(contents(target), "theirs\n");
}

TEST_F(AdministratorLogTest, DashIsStandardErrorLeftOpen) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const int savedError = ::dup(STDERR_FILENO);
  ::dup2(pipeEnds[1], STDERR_FILENO);
  { AdministratorLog::open("-").write("to standard error", kMoment); }
  // Checked while the pipe is still descriptor 2 and the log is already gone: its destruction must
  // not close standard error.
  EXPECT_NE(::fcntl(STDERR_FILENO, F_GETFD), -1);
  ::dup2(savedError, STDERR_FILENO);
  ::close(savedError);
  ::close(pipeEnds[1]);
  char said[128] = {};
  // Both write ends are closed by now, so if nothing was written this returns 0 instead of
  // blocking. Reading one byte less than the zeroed buffer keeps it terminated.
  EXPECT_GT(::read(pipeEnds[0], said, sizeof said - 1), 0);
  ::close(pipeEnds[0]);
  EXPECT_STREQ(said, "2026-12-19T02:54:29.123Z to standard error\n");
}

}  // namespace
}  // namespace host
