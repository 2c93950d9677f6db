/*
 * Carries a quit signal out of its handler into the event loop, where ordinary code may run. The
 * pipe and the saved actions are shared by the whole file, since a signal handler receives no
 * object, so only one QuitSignals can exist at a time.
 */
#include "host/desktop/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

namespace host::desktop {
namespace {

constexpr std::array<int, 3> kQuitSignals = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read by the event loop.
std::array<int, 2> pipeEnds = {-1, -1};
// What the signals did before, put back afterwards: the program's own handler (the log's closing
// line) or the default action.
std::array<struct sigaction, 3> previousActions{};

void restorePrevious(int number) {
  for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
    if (kQuitSignals[i] == number) sigaction(number, &previousActions[i], nullptr);
  }
}

void onQuitSignal(int number) {
  const auto byte = static_cast<unsigned char>(number);
  // The pipe is non-blocking: when full, the byte is dropped instead of hanging the handler.
  [[maybe_unused]] const auto written = write(pipeEnds[1], &byte, 1);
}

}  // namespace

QuitSignals::QuitSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
  if (pipe2(pipeEnds.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error("cannot make the pipe for the quit signals");
  }
  notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
    unsigned char byte = 0;
    while (read(pipeEnds[0], &byte, 1) == 1) {
      // Later signals are drained but not reported: SIGINT then SIGTERM gives one call, with 2.
      if (received_ != 0) continue;
      received_ = byte;
      onSignal_(received_);
    }
  });
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
    sigaction(kQuitSignals[i], &action, &previousActions[i]);
  }
}

QuitSignals::~QuitSignals() {
  // Before the pipe closes, so that no late signal writes to a closed descriptor.
  for (const int number : kQuitSignals) restorePrevious(number);
  notifier_.reset();
  for (int& end : pipeEnds) {
    close(end);
    end = -1;
  }
}

void QuitSignals::raiseReceived() const {
  if (received_ == 0) return;
  // With onQuitSignal still installed, raise would only write to the pipe.
  restorePrevious(received_);
  raise(received_);
}

}  // namespace host::desktop
