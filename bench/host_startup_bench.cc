// installer-host from its start to the pane's first answer in the automation mode, and its peak
// memory, against the same program asked only for its help: the part of the figure that is the
// start of any process of this program (loading it and its libraries) before the bundle is
// loaded and the pane shown.
//
// The first answer is the one to Continue on the introduction: the host has loaded the bundle,
// built the view, and entered the pane, which has started the removal of the stored item. It
// runs in a private keychain, so that the removal meets a keychain as on a desktop.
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
#include <string>
#include <vector>

#include "bench/summary.h"
#include "testing/private_keychain.h"

extern char** environ;

namespace {

constexpr int kStarts = 100;
constexpr char kFirstEvent[] = "{\"do\":\"continue\"}\n";

struct HostRun {
  double secondsToFirstLine = 0;
  double peakMebibytes = 0;
  bool ok = false;
};

// Starts the host with the arguments, gives it the input, and times its first line of output;
// then ends its input and reaps it, for its peak resident memory.
HostRun runHost(const std::vector<std::string>& arguments, const std::string& input) {
  HostRun result;
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return result;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // This program ignores SIGPIPE; the host gets the default, as from a shell.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> argv = {INSTALLER_HOST};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (auto& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, INSTALLER_HOST, &actions, &attributes, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(in[0]);
  ::close(out[1]);
  bool wrote = spawned == 0;
  if (wrote && !input.empty()) {
    wrote = ::write(in[1], input.data(), input.size()) == static_cast<ssize_t>(input.size());
  }
  std::string line;
  char c = 0;
  while (wrote && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  result.secondsToFirstLine =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::close(in[1]);
  while (::read(out[0], &c, 1) == 1) {
  }
  ::close(out[0]);

  int status = 0;
  rusage usage{};
  if (spawned != 0 || ::wait4(pid, &status, 0, &usage) != pid) return result;
  result.peakMebibytes = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kibibytes
  result.ok = wrote && c == '\n' && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

void measure(benchmark::State& state, const std::vector<std::string>& arguments,
             const std::string& input) {
  double peak = 0;
  for (auto _ : state) {
    const HostRun run = runHost(arguments, input);
    if (!run.ok) {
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

double largest(const std::vector<double>& values) {
  return *std::max_element(values.begin(), values.end());
}

BENCHMARK(BM_HostStartToFirstPaneAnswer)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kStarts)
    ->ComputeStatistics("max", largest)
    ->ReportAggregatesOnly();
BENCHMARK(BM_HostHelp)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kStarts)
    ->ComputeStatistics("max", largest)
    ->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
  if (!testing_support::PrivateKeychain::available()) {
    std::fprintf(stderr, "host_startup_bench: gnome-keyring-daemon is not installed\n");
    return 1;
  }
  // A host that ends early must fail its run, not end this program.
  ::signal(SIGPIPE, SIG_IGN);
  const testing_support::PrivateKeychain keychain;
  return bench::runBenchmarks(argc, argv,
                              {{"host start to the pane's first answer against the host's --help",
                                "BM_HostStartToFirstPaneAnswer", "BM_HostHelp", std::nullopt}},
                              {{"host start to the pane's first answer",
                                "BM_HostStartToFirstPaneAnswer", "median", "", 50, "ms"},
                               {"host's peak memory to the pane's first answer and exit",
                                "BM_HostStartToFirstPaneAnswer", "max", "peak_MiB", 20, "MiB"}});
}
