// The installer's window in a terminal, from the start of its process to its first frame, against
// a minimal program of the same toolkit (bench/terminal_floor_window.cc). Each runs on a
// pseudo-terminal of 120 x 40 that presents itself as tmux does (its TERM, its answer to the
// toolkit's secondary device attributes query) and, as tmux and most terminals, sends nothing for
// the answerback (ENQ) query, which the toolkit waits 150 ms for; the frame counts as drawn once
// the text that ends it has been written.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/child_run.h"
#include "bench/summary.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStarts = 20;
constexpr int kBoundMilliseconds = 15000;
constexpr char kSecondaryAttributesQuery[] = "\033[>c";
constexpr char kSecondaryAttributesAnswer[] = "\033[>84;0;0c";

// Seconds to the frame's text, or a negative figure when it never came.
double secondsToFrame(const char* program, const char* argument, const char* frameText) {
  int terminal = -1;
  winsize size{};
  size.ws_row = 40;
  size.ws_col = 120;
  const auto start = Clock::now();
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, &size);
  if (pid < 0) return -1;
  if (pid == 0) {
    ::setenv("TERM", "tmux-256color", 1);
    ::execl(program, program, argument, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string output;
  double seconds = -1;
  std::size_t answered = 0;
  while (seconds < 0) {
    pollfd wait{terminal, POLLIN, 0};
    if (::poll(&wait, 1, kBoundMilliseconds) != 1) break;
    char buffer[65536];
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got <= 0) break;
    output.append(buffer, std::size_t(got));
    const auto query = output.find(kSecondaryAttributesQuery, answered);
    if (query != std::string::npos) {
      answered = query + 1;
      if (::write(terminal, kSecondaryAttributesAnswer, sizeof kSecondaryAttributesAnswer - 1) < 0)
        break;
    }
    if (output.find(frameText) != std::string::npos) {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(terminal);
  return seconds;
}

void measure(benchmark::State& state, const char* program, const char* argument,
             const char* frameText) {
  for (auto _ : state) {
    const double seconds = secondsToFrame(program, argument, frameText);
    if (seconds < 0) {
      state.SkipWithError("the program drew no frame");
      return;
    }
    state.SetIterationTime(seconds);
  }
}

// The host's introduction and the floor's last button end their frames.
void BM_TerminalWindowFirstFrame(benchmark::State& state) {
  measure(state, INSTALLER_HOST, "--terminal", "Introduction");
}
void BM_TerminalFloorFirstFrame(benchmark::State& state) {
  measure(state, TERMINAL_FLOOR_WINDOW, nullptr, "Next");
}

BENCHMARK(BM_TerminalWindowFirstFrame)->Apply(bench::asStarts)->Repetitions(kStarts);
BENCHMARK(BM_TerminalFloorFirstFrame)->Apply(bench::asStarts)->Repetitions(kStarts);

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  return bench::runBenchmarks(argc, argv,
                              {{"terminal window's first frame against the toolkit's floor",
                                "BM_TerminalWindowFirstFrame", "BM_TerminalFloorFirstFrame", 1.1}});
}
