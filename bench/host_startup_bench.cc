// installer-host from its start to the pane's first answer in the automation mode, and its peak
// memory, against the same program asked only for its help: the part of the figure that is the
// start of any process of this program (loading it and its libraries) before the bundle is
// loaded and the pane shown.
//
// The first answer is the one to Continue on the introduction: the host has loaded the bundle,
// built the view, and entered the pane, which has started the removal of the stored item. It
// runs in a private keychain, so that the removal meets a keychain as on a desktop.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/child_run.h"
#include "bench/private_state_home.h"
#include "bench/summary.h"
#include "testing/private_keychain.h"

namespace {

constexpr int kStarts = 100;
constexpr char kFirstEvent[] = "{\"do\":\"continue\"}\n";

// Starts the host with the arguments, gives it the input, and times its first line of output;
// then ends its input and reaps it, for its peak resident memory.
bench::ChildRun runHost(const std::vector<std::string>& arguments, const std::string& input) {
  std::vector<std::string> argv = {INSTALLER_HOST};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return bench::runChild(argv, {.input = input, .discardErrors = false});
}

void measure(benchmark::State& state, const std::vector<std::string>& arguments,
             const std::string& input) {
  double peak = 0;
  for (auto _ : state) {
    const bench::ChildRun run = runHost(arguments, input);
    if (!run.lineEnded || !run.exitedZero) {
      state.SkipWithError("installer-host did not answer and exit 0");
      return;
    }
    state.SetIterationTime(run.secondsToFirstLine);
    peak = std::max(peak, run.peakMebibytes);
  }
  state.counters["peak_MiB"] = peak;
}

void BM_HostStartToFirstPaneAnswer(benchmark::State& state) {
  measure(state, {"--script"}, kFirstEvent);
}

void BM_HostHelp(benchmark::State& state) { measure(state, {"--help"}, ""); }

BENCHMARK(BM_HostStartToFirstPaneAnswer)->Apply(bench::asStarts)->Repetitions(kStarts);
BENCHMARK(BM_HostHelp)->Apply(bench::asStarts)->Repetitions(kStarts);

}  // namespace

int main(int argc, char** argv) {
  if (!testing_support::PrivateKeychain::available()) {
    std::fprintf(stderr, "host_startup_bench: gnome-keyring-daemon is not installed\n");
    return 1;
  }
  // A host that ends early must fail its run, not end this program.
  ::signal(SIGPIPE, SIG_IGN);
  const testing_support::PrivateKeychain keychain;
  const bench::PrivateStateHome stateHome;
  return bench::runBenchmarks(argc, argv,
                              {{"host start to the pane's first answer against the host's --help",
                                "BM_HostStartToFirstPaneAnswer", "BM_HostHelp", 1.8}},
                              {{"host start to the pane's first answer",
                                "BM_HostStartToFirstPaneAnswer", "median", "", 50, "ms"},
                               {"host's peak memory to the pane's first answer and exit",
                                "BM_HostStartToFirstPaneAnswer", "max", "peak_MiB", 9.5, "MiB"}});
}
