// `brelm-dev-service hash-password` at a terminal: the real program on a pseudo-terminal, typed
// into as a person would, its screen read back.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "programs/brelm-dev-service/account_store.h"

namespace dev_service {
namespace {

using namespace std::chrono_literals;

constexpr auto kWait = 20s;

// The program on the far side of a pseudo-terminal: what it shows is read from the near side,
// what is written there reaches it as typed keys.
class OnTerminal {
 public:
  explicit OnTerminal(const std::string& login) {
    pid_ = forkpty(&terminal_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      execl(DEV_SERVICE_PROGRAM, DEV_SERVICE_PROGRAM, "hash-password", "--login", login.c_str(),
            "--iterations", "1000", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
  }
  ~OnTerminal() {
    if (!status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(terminal_);
  }

  // True once the screen shows `text`; false when it does not in time or the output ends.
  bool waitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (screen_.find(text, shownUpTo_) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline || !readSome()) return false;
    }
    shownUpTo_ = screen_.find(text, shownUpTo_) + text.size();
    return true;
  }

  void type(const std::string& keys) {
    ASSERT_EQ(write(terminal_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // The wait status once the program has ended, with all it showed read.
  std::optional<int> waitForExit() {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (readSome() && std::chrono::steady_clock::now() < deadline) {
    }
    int status = 0;
    while (!status_ && std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    }
    return status_;
  }

  // Whether the terminal echoes typed keys now: it must again once the program is done.
  bool echoes() const {
    termios settings{};
    return tcgetattr(terminal_, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
  }

  const std::string& screen() const { return screen_; }

 private:
  // Reads what comes within a tenth of a second; false once the output has ended (the program
  // and the terminal's far side are gone).
  bool readSome() {
    pollfd ready{terminal_, POLLIN, 0};
    if (poll(&ready, 1, 100) == 0) return true;
    char buffer[4096];
    const ssize_t n = read(terminal_, buffer, sizeof buffer);
    if (n <= 0) return false;
    screen_.append(buffer, n);
    return true;
  }

  pid_t pid_ = -1;
  int terminal_ = -1;
  std::string screen_;
  std::size_t shownUpTo_ = 0;
  std::optional<int> status_;
};

// The accounts-file entry on the screen, if any.
std::optional<std::string> entryShown(const std::string& screen) {
  const auto start = screen.find(R"({"login")");
  if (start == std::string::npos) return std::nullopt;
  return screen.substr(start, screen.find_first_of("\r\n", start) - start);
}

int exitCode(const std::optional<int>& status) {
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// Longer than 16 bytes, with multi-byte characters and blanks at both ends.
const std::string kPassword = "  mot de passe \xC3\xA9t\xC3\xA9 \xE2\x82\xAC 2026 ";

TEST(DevServiceHashPasswordAtATerminal, AsksTwiceWithoutEchoAndTheEntryVerifies) {
  OnTerminal program("jean dupont");
  ASSERT_TRUE(program.waitFor("Password for jean dupont: ")) << program.screen();
  program.type(kPassword + "\r");
  ASSERT_TRUE(program.waitFor("The same password again: ")) << program.screen();
  program.type(kPassword + "\r");
  EXPECT_EQ(exitCode(program.waitForExit()), 0) << program.screen();

  EXPECT_EQ(program.screen().find("mot de passe"), std::string::npos) << program.screen();
  const auto entry = entryShown(program.screen());
  ASSERT_TRUE(entry) << program.screen();
  const auto store = AccountStore::parse(R"({"accounts":[)" + *entry + "]}", "entry");
  EXPECT_TRUE(store.verify("jean dupont", kPassword));
  EXPECT_TRUE(program.echoes());
}

TEST(DevServiceHashPasswordAtATerminal, EndsWithoutAnEntryWhenTheTypingGoesWrong) {
  struct Case {
    const char* name;
    std::string first;    // typed at the first prompt
    std::string second;   // typed at the second, if it comes
    int exitCode;         // -1: ended by SIGINT
    const char* message;  // shown on the way out
  };
  const Case cases[] = {
      {"different", kPassword + "\r", kPassword + "x\r", 1, "the two passwords differ"},
      {"empty", "\r", "\r", 2, "empty"},
      {"end of input", "\x04", "", 2, "the input ended"},
      {"end of input at the second", kPassword + "\r", "\x04", 2, "the input ended"},
      {"Ctrl-C", "secret typed so far\x03", "", -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OnTerminal program("carol");
    ASSERT_TRUE(program.waitFor("Password for carol: ")) << program.screen();
    program.type(c.first);
    if (!c.second.empty()) {
      ASSERT_TRUE(program.waitFor("The same password again: ")) << program.screen();
      program.type(c.second);
    }
    const auto status = program.waitForExit();
    if (c.exitCode < 0) {
      EXPECT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT)
          << program.screen();
    } else {
      EXPECT_EQ(exitCode(status), c.exitCode) << program.screen();
    }
    EXPECT_NE(program.screen().find(c.message), std::string::npos) << program.screen();
    EXPECT_EQ(entryShown(program.screen()), std::nullopt) << program.screen();
    EXPECT_EQ(program.screen().find("secret"), std::string::npos) << program.screen();
    EXPECT_TRUE(program.echoes());
  }
}

}  // namespace
}  // namespace dev_service
