#include "programs/brelm-dev-service/terminal_password.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <iterator>
#include <system_error>

#include "programs/brelm-dev-service/service_options.h"

namespace dev_service {
namespace {

// The signals that end the program while it waits at the prompt (Ctrl-C, Ctrl-\, a closed
// terminal, kill): each puts the echo back before the program goes.
constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

// What the handler puts back; set before the handler is installed.
int savedTerminal = -1;
termios savedSettings{};

extern "C" void restoreEchoAndDie(int signal) {
  tcsetattr(savedTerminal, TCSANOW, &savedSettings);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// The terminal's echo off for the object's lifetime.
class EchoOff {
 public:
  explicit EchoOff(int terminal) : terminal_(terminal) {
    if (tcgetattr(terminal, &saved_) != 0) {
      throw std::system_error(errno, std::generic_category(),
                              "cannot read the terminal's settings");
    }
    savedTerminal = terminal;
    savedSettings = saved_;
    struct sigaction action {};
    action.sa_handler = restoreEchoAndDie;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], nullptr, &previous_[i]);
      // A signal ignored (nohup) stays ignored.
      if (previous_[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &action, nullptr);
    }
    termios quiet = saved_;
    quiet.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL);
    // Flushing drops what was typed before the prompt: it was shown already.
    if (tcsetattr(terminal, TCSAFLUSH, &quiet) != 0) {
      const int error = errno;
      restore();
      throw std::system_error(error, std::generic_category(),
                              "cannot turn the terminal's echo off");
    }
  }
  ~EchoOff() { restore(); }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  void restore() {
    tcsetattr(terminal_, TCSANOW, &saved_);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &previous_[i], nullptr);
    }
  }

  int terminal_;
  termios saved_{};
  struct sigaction previous_[std::size(kEndingSignals)]{};
};

// One line typed after `prompt`, without its line feed.
std::string askLine(int terminal, const char* prompt) {
  std::cerr << prompt << std::flush;
  std::string line;
  for (;;) {
    char c = 0;
    const ssize_t n = read(terminal, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category(), "cannot read the terminal");
    if (n == 0 && line.empty()) throw UsageError("the input ended before a password was typed");
    if (n == 0 || c == '\n') break;
    line.push_back(c);
  }
  // The Enter key was not echoed either.
  std::cerr << '\n';
  return line;
}

}  // namespace

std::string askPasswordTwice(int terminal, const std::string& login) {
  const EchoOff echoOff(terminal);
  const std::string prompt = "Password for " + login + ": ";
  std::string password = askLine(terminal, prompt.c_str());
  if (askLine(terminal, "The same password again: ") != password) {
    throw std::runtime_error("the two passwords differ; nothing was made");
  }
  return password;
}

}  // namespace dev_service
