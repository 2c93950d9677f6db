/*
 * Installs one handler for four quit signals that writes a last line to each log and then lets the
 * signal end the process. The setup call fills the fixed storage with the signals blocked, then
 * registers the handler, which reads only that storage and its own stack. The handler builds the
 * line once and writes it to each descriptor that is not negative.
 */
#include "logging/closing_line.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "logging/log_line.h"

namespace logging {
namespace {

constexpr std::array<int, 4> kQuitSignals = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// Read by the handler: fixed storage, filled while the signals are blocked.
std::array<int, 4> logDescriptors{-1, -1, -1, -1};
std::array<char, 128> programName{};
std::size_t programNameLength = 0;

const char* signalName(int number) {
  switch (number) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "SIGQUIT";
  }
}

void onQuitSignal(int number) {
  const int savedErrno = errno;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Room for the longest line: after the stamp come at most 128 bytes of name, 16 of fixed text, 7
  // of signal name and the newline, 152 in all.
  std::array<char, kTimeStampLength + 160> line{};
  char stamp[kTimeStampLength];
  formatTimeStamp(static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000, stamp);
  std::size_t length = 0;
  // Clips to the space left, so the line cannot run past its array.
  const auto put = [&line, &length](const char* bytes, std::size_t count) {
    count = std::min(count, line.size() - length);
    std::memcpy(line.data() + length, bytes, count);
    length += count;
  };
  put(stamp, kTimeStampLength);
  put(programName.data(), programNameLength);
  constexpr char kEnds[] = " ends by signal ";
  put(kEnds, sizeof kEnds - 1);
  put(signalName(number), std::strlen(signalName(number)));
  put("\n", 1);
  for (const int descriptor : logDescriptors) {
    if (descriptor >= 0) {
      [[maybe_unused]] const ssize_t written = ::write(descriptor, line.data(), length);
    }
  }
  errno = savedErrno;
  ::signal(number, SIG_DFL);
  ::raise(number);  // delivered as soon as this handler returns
}

}  // namespace

void leaveClosingLineOnQuitSignals(std::string_view program, std::span<const int> descriptors) {
  sigset_t quitSignals;
  sigset_t before;
  sigemptyset(&quitSignals);
  for (const int number : kQuitSignals) sigaddset(&quitSignals, number);
  ::pthread_sigmask(SIG_BLOCK, &quitSignals, &before);
  // A longer name is cut to 128 bytes; the length is kept apart, so no terminating zero is needed.
  programNameLength = std::min(program.size(), programName.size());
  std::copy_n(program.begin(), programNameLength, programName.begin());
  // Unused slots go back to -1, or a later call with fewer descriptors would keep writing to the
  // earlier ones.
  logDescriptors.fill(-1);
  std::copy_n(descriptors.begin(), std::min(descriptors.size(), logDescriptors.size()),
              logDescriptors.begin());
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  // The other quit signals wait while the handler runs, so two closing lines cannot mix.
  action.sa_mask = quitSignals;
  action.sa_flags = SA_RESTART;
  for (const int number : kQuitSignals) ::sigaction(number, &action, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace logging
