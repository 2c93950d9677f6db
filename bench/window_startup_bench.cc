// The graphical window from the start of its process to the pane's first painted frame, and its
// peak memory, against a minimal Qt Widgets program that shows one window with the same kinds of
// widgets (bench/qt_floor_window.cc): the toolkit's own floor. Both run on Qt's offscreen
// platform, so that no display server's timing enters the figures; the pane's removal of the
// stored item runs against a private keychain, as on a desktop.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/summary.h"
#include "testing/private_keychain.h"

extern char** environ;

namespace {

constexpr int kStarts = 60;

struct WindowRun {
  double secondsToPainted = 0;
  double peakMebibytes = 0;
  bool ok = false;
};

// Starts the program, times its "painted" line, and reaps it for its peak resident memory.
WindowRun runWindow(const char* program) {
  WindowRun result;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string line;
  char c = 0;
  while (spawned == 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  result.secondsToPainted =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  while (::read(out[0], &c, 1) == 1) {
  }
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  if (spawned != 0 || ::wait4(pid, &status, 0, &usage) != pid) return result;
  result.peakMebibytes = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kibibytes
  result.ok = line == "painted" && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

void measure(benchmark::State& state, const char* program) {
  double peak = 0;
  for (auto _ : state) {
    const WindowRun run = runWindow(program);
    if (!run.ok) {
      state.SkipWithError("the program did not paint and exit 0");
      return;
    }
    state.SetIterationTime(run.secondsToPainted);
    peak = std::max(peak, run.peakMebibytes);
  }
  state.counters["peak_MiB"] = peak;
}

void BM_PaneFirstFrame(benchmark::State& state) { measure(state, PANE_FIRST_FRAME); }
void BM_QtFloorFirstFrame(benchmark::State& state) { measure(state, QT_FLOOR_WINDOW); }

double largest(const std::vector<double>& values) {
  return *std::max_element(values.begin(), values.end());
}

BENCHMARK(BM_PaneFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kStarts)
    ->ComputeStatistics("max", largest)
    ->ReportAggregatesOnly();
BENCHMARK(BM_QtFloorFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kStarts)
    ->ComputeStatistics("max", largest)
    ->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
  if (!testing_support::PrivateKeychain::available()) {
    std::fprintf(stderr, "window_startup_bench: gnome-keyring-daemon is not installed\n");
    return 1;
  }
  ::signal(SIGPIPE, SIG_IGN);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const testing_support::PrivateKeychain keychain;
  // The floor's peak memory, largest of a few runs, sets the memory goal of this run.
  double floorPeak = 0;
  for (int i = 0; i < 10; ++i)
    floorPeak = std::max(floorPeak, runWindow(QT_FLOOR_WINDOW).peakMebibytes);
  std::printf("Qt floor's peak memory: %.1f MiB; goal for the window: under %.1f MiB\n", floorPeak,
              floorPeak + 15);
  return bench::runBenchmarks(
      argc, argv,
      {{"start to the pane's first painted frame against the Qt floor's first frame",
        "BM_PaneFirstFrame", "BM_QtFloorFirstFrame", 1.3}},
      {{"window's peak memory to the pane's first frame", "BM_PaneFirstFrame", "max", "peak_MiB",
        floorPeak + 15, "MiB"}});
}
