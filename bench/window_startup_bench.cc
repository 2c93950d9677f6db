// The graphical window from the start of its process to the pane's first painted frame, and its
// peak memory, against a minimal Qt Widgets program that shows one window with the same kinds of
// widgets (bench/qt_floor_window.cc): the toolkit's own floor. Both run on Qt's offscreen
// platform, so that no display server's timing enters the figures; the pane's removal of the
// stored item runs against a private keychain, as on a desktop.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/child_run.h"
#include "bench/summary.h"
#include "testing/private_keychain.h"

namespace {

constexpr int kStarts = 60;

// Starts the program, times its "painted" line, and reaps it for its peak resident memory.
bench::ChildRun runWindow(const char* program) {
  return bench::runChild({program}, {.input = std::nullopt, .discardErrors = true});
}

void measure(benchmark::State& state, const char* program) {
  double peak = 0;
  for (auto _ : state) {
    const bench::ChildRun run = runWindow(program);
    if (run.firstLine != "painted" || !run.exitedZero) {
      state.SkipWithError("the program did not paint and exit 0");
      return;
    }
    state.SetIterationTime(run.secondsToFirstLine);
    peak = std::max(peak, run.peakMebibytes);
  }
  state.counters["peak_MiB"] = peak;
}

void BM_PaneFirstFrame(benchmark::State& state) { measure(state, PANE_FIRST_FRAME); }
void BM_QtFloorFirstFrame(benchmark::State& state) { measure(state, QT_FLOOR_WINDOW); }

BENCHMARK(BM_PaneFirstFrame)->Apply(bench::asStarts)->Repetitions(kStarts);
BENCHMARK(BM_QtFloorFirstFrame)->Apply(bench::asStarts)->Repetitions(kStarts);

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
