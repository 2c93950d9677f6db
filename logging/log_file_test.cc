// What --log and the per-user log accept as their file: a regular file of the user's own, and
// nothing that could hang the program or hand the log to someone else.
#include "logging/log_file.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

namespace logging {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

class LogFileTest : public ::testing::Test {
 protected:
  LogFileTest() {
    char pattern[] = "/tmp/log-file-XXXXXX";
    folder_ = ::mkdtemp(pattern);
  }
  ~LogFileTest() override { std::filesystem::remove_all(folder_); }

  static std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path folder_;
};

// The open is said to end within a bound: a FIFO without a reader must not hold it.
std::string refusalOf(const std::filesystem::path& path) {
  auto opened = std::async(std::launch::async, [path]() -> std::string {
    try {
      LogFile::open(path);
      return "opened";
    } catch (const LogOpenError& error) {
      return error.what();
    }
  });
  if (opened.wait_for(10s) != std::future_status::ready) std::abort();  // hung: fail loudly
  return opened.get();
}

TEST_F(LogFileTest, RefusesWhatIsNotARegularFileOfTheUsersOwnSayingWhy) {
  const auto target = folder_ / "theirs";
  std::ofstream(target) << "theirs\n";
  std::filesystem::create_symlink(target, folder_ / "link");
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((folder_ / "read-fifo").c_str(), 0600), 0);
  // A FIFO someone reads: it opens, and is refused once looked at.
  const int reader = ::open((folder_ / "read-fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int socketDescriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const auto socketPath = (folder_ / "socket").string();
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(socketDescriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Case {
    std::filesystem::path path;
    const char* says;
  };
  const Case cases[] = {
      {folder_ / "link", "is a symbolic link"},
      {folder_ / "fifo", "is a FIFO"},
      {folder_ / "read-fifo", "is a FIFO"},
      {folder_ / "socket", "is a FIFO or a socket"},
      {"/dev/null", "is a device"},
      {folder_, "Is a directory"},
      {folder_ / "no-such-folder" / "installer.log", "No such file or directory"},
      {"", "the log file's name is empty"},
  };
  for (const auto& c : cases) EXPECT_THAT(refusalOf(c.path), HasSubstr(c.says)) << c.path;
  ::close(reader);
  ::close(socketDescriptor);
  EXPECT_EQ(contents(target), "theirs\n");
}

// A file open to everyone in a folder everyone may write to, left there by another user: the
// log would hand them every line. Needs root, to make the other user's file.
TEST_F(LogFileTest, RefusesAnotherUsersFileWhateverItsMode) {
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || nobody == nullptr) GTEST_SKIP() << "needs root and the user nobody";
  ASSERT_EQ(::chmod(folder_.c_str(), 01777), 0);
  const auto planted = folder_ / "installer.log";
  std::ofstream(planted) << "planted\n";
  ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
  ASSERT_EQ(::chown(planted.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  // The kernel's own guard in sticky folders (fs.protected_regular) may refuse it first.
  EXPECT_THAT(refusalOf(planted), ::testing::AnyOf(HasSubstr("belongs to another user"),
                                                   HasSubstr("Permission denied")));
  EXPECT_EQ(contents(planted), "planted\n");
}

TEST_F(LogFileTest, CreatesTheFileForTheUserAloneAndAppendsWholeLines) {
  const auto path = folder_ / "installer.log";
  std::ofstream(path) << "earlier\n";
  ::chmod(path.c_str(), 0644);
  {
    const LogFile file = LogFile::open(path);
    file.append("one\n");
    file.append("two\n");
  }
  EXPECT_EQ(contents(path), "earlier\none\ntwo\n");
  const mode_t before = ::umask(0);
  { LogFile::open(folder_ / "new.log"); }
  ::umask(before);
  struct stat status {};
  ASSERT_EQ(::stat((folder_ / "new.log").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace logging
