#include "host/terminal/quit_signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace host::terminal {
namespace {

constexpr std::array<int, 4> kQuitSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Read by the handler: fixed storage, filled before the handler is installed.
volatile sig_atomic_t pendingSignal = 0;
volatile sig_atomic_t blocking = 0;
std::array<char, 512> resetBytes{};
std::size_t resetLength = 0;
termios savedSettings{};
// What the signals did before, put back to end the process: the program's own handler (the log's
// closing line) or the default action.
std::array<struct sigaction, 4> previousActions{};

void restorePrevious(int number) {
  for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
    if (kQuitSignals[i] == number) sigaction(number, &previousActions[i], nullptr);
  }
}

void restoreTerminalNow() {
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedSettings);
  // write() may take only part of the bytes, so each turn goes on from where the last one stopped;
  // an error or a count of zero gives up.
  for (std::size_t done = 0; done < resetLength;) {
    const ssize_t written = write(STDOUT_FILENO, resetBytes.data() + done, resetLength - done);
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
}

void onQuitSignal(int number) {
  if (pendingSignal == 0) pendingSignal = number;
  if (blocking != 0) {
    restoreTerminalNow();
    restorePrevious(number);
    raise(number);  // delivered as soon as this handler returns
  }
}

}  // namespace

void QuitSignals::install(std::string resetSequence, const termios& original) {
  resetLength = std::min(resetSequence.size(), resetBytes.size());
  std::copy_n(resetSequence.begin(), resetLength, resetBytes.begin());
  savedSettings = original;
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int number : kQuitSignals) sigaddset(&action.sa_mask, number);
  for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
    sigaction(kQuitSignals[i], &action, &previousActions[i]);
  }
}

int QuitSignals::pending() { return pendingSignal; }

void QuitSignals::raisePending() {
  const int number = pendingSignal;
  if (number == 0) return;
  restorePrevious(number);
  raise(number);
}

// A flag and not a count: stretches must not nest, as the end of an inner one would end the outer
// one too.
QuitSignals::BlockingStretch::BlockingStretch() { blocking = 1; }
QuitSignals::BlockingStretch::~BlockingStretch() { blocking = 0; }

}  // namespace host::terminal
