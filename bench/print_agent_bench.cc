// The print agent, as root in a network of its own (testing/print_world.h):
//
// - From `lp` to the job at the print server through the agent: the spooler holds the job
//   without a login, the agent hands it the stored one, and the spooler sends it again. Against
//   the floor: `lp -o auth-info=LOGIN,PASSWORD` with a comma-free password, which the spooler
//   sends at once. Goal: within 1.5x of the floor plus the spooler's one hold (the backend's
//   first, refused attempt), which costs about one floor: 2.5x the floor.
// - The agent's resident memory and CPU time while it idles for 10 minutes (--idle-seconds=N to
//   measure for another time), extrapolated to an hour. Goals: 10 MiB, 1 s of CPU an idle hour.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "bench/summary.h"
#include "build_settings/build_settings.h"
#include "testing/child_process.h"
#include "testing/keychain_tool_arguments.h"
#include "testing/print_world.h"
#include "testing/program_run.h"

namespace {

using namespace std::chrono_literals;
using testing_support::runProgram;

constexpr char kPassword[] = "wonderland";
constexpr char kQueue[] = "brelm-office";
int idleSeconds = 600;

struct World {
  testing_support::PrintWorld print{build_settings::printServerPort, {{"alice", kPassword}}};
  testing_support::PrivateFolder folder{"print-agent-bench"};
  std::string document = testing_support::writeOnePagePdf(folder.path());
  std::unique_ptr<testing_support::ChildProcess> agent;
  std::string failure;

  World() {
    if (runProgram(PRINTERS_SETUP, {}).exitStatus != 0) failure = "the setup program failed";
    const auto stored =
        runProgram(KEYCHAIN_TOOL,
                   testing_support::printServerWriteArguments(
                       "alice", std::string(build_settings::printServerAddress), "WENDIXPRINTER"),
                   std::string(kPassword) + "\n");
    if (stored.exitStatus != 0) failure = "the login could not be stored: " + stored.err;
    agent = std::make_unique<testing_support::ChildProcess>(std::vector<std::string>{PRINT_AGENT});
  }
  ~World() {
    agent->signal(SIGTERM);
    agent->waitForExit();
  }
};

World& world() {
  static World instance;
  return instance;
}

// One job from `lp` to the print server, timed; false when it never arrived.
bool printOnce(benchmark::State& state, const std::vector<std::string>& options) {
  auto& w = world();
  const std::size_t before = w.print.printedJobs();
  std::vector<std::string> arguments = {"-d", kQueue, "-o", "raw"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back(w.document);
  const auto start = std::chrono::steady_clock::now();
  if (runProgram("lp", arguments).exitStatus != 0) return false;
  const auto end = start + 30s;
  while (w.print.printedJobs() == before) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  state.SetIterationTime(
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return true;
}

bool ready(benchmark::State& state) {
  const auto unavailable = testing_support::printWorldUnavailable();
  if (!unavailable.empty()) {
    state.SkipWithError(unavailable.c_str());
    return false;
  }
  if (!world().failure.empty()) {
    state.SkipWithError(world().failure.c_str());
    return false;
  }
  return true;
}

void BM_LpThroughTheAgentsHold(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    if (!printOnce(state, {})) {
      state.SkipWithError("the job did not reach the print server");
      return;
    }
  }
}

void BM_LpWithAuthInfo(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    if (!printOnce(state, {"-o", std::string("auth-info=alice,") + kPassword})) {
      state.SkipWithError("the job did not reach the print server");
      return;
    }
  }
}

// VmRSS, RssAnon and the CPU time (user and system) of a process, from /proc.
struct Usage {
  double residentMiB = 0;
  // Its own pages (RssAnon), as against the shared libraries' pages it has touched.
  double privateMiB = 0;
  double cpuSeconds = 0;
};

Usage usageOf(pid_t pid) {
  Usage usage;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) usage.residentMiB = std::stod(line.substr(6)) / 1024.0;
    if (line.rfind("RssAnon:", 0) == 0) usage.privateMiB = std::stod(line.substr(8)) / 1024.0;
  }
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14 || index == 15) ticks += std::stod(field);
  }
  usage.cpuSeconds = ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  return usage;
}

void BM_AgentIdle(benchmark::State& state) {
  if (!ready(state)) return;
  const pid_t agent = world().agent->pid();
  for (auto _ : state) {
    // Settled after the jobs of the other benchmarks.
    std::this_thread::sleep_for(2s);
    const Usage before = usageOf(agent);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const Usage after = usageOf(agent);
    state.counters["resident_MiB"] = after.residentMiB;
    state.counters["private_MiB"] = after.privateMiB;
    state.counters["cpu_s_per_hour"] =
        (after.cpuSeconds - before.cpuSeconds) * 3600.0 / idleSeconds;
  }
}

}  // namespace

BENCHMARK(BM_LpThroughTheAgentsHold)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5);
BENCHMARK(BM_LpWithAuthInfo)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5);
BENCHMARK(BM_AgentIdle)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv) {
  // A flag of this program's own, taken out before the library reads the rest.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--idle-seconds=", 15) == 0) {
      idleSeconds = std::atoi(argv[i] + 15);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  std::string why;
  if (testing_support::printWorldUnavailable().empty() &&
      !testing_support::enterPrivateNetwork(std::string(build_settings::printServerAddress), why)) {
    std::fprintf(stderr, "print-agent bench: %s\n", why.c_str());
    return 1;
  }
  return bench::runBenchmarks(
      argc, argv,
      {{"lp to the printer through the agent's hold, against lp -o auth-info (goal: 1.5x the "
        "floor plus the spooler's one hold, itself about the floor: 2.5x)",
        "BM_LpThroughTheAgentsHold", "BM_LpWithAuthInfo", 2.5}},
      {{"the agent's resident memory, idle", "BM_AgentIdle", "once", "resident_MiB", 10, "MiB"},
       {"the agent's CPU time, an idle hour (extrapolated)", "BM_AgentIdle", "once",
        "cpu_s_per_hour", 1, "s"}});
}
