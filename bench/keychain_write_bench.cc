// From a granted exit to the item being in the keychain, against the floor for one client
// process: one `secret-tool store` run. The pane's write is the keychain tool started after the
// removal asked for on entering has ended; the figure runs from the exit check's start to the
// end of the tool's run, once the item is there for secret-tool and every other client.
//
// Both run in a private keychain; entering the pane (and so the removal) is outside the figure,
// as in use the user types for longer than the removal takes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "backends/process_posix_spawn.h"
#include "bench/summary.h"
#include "build_settings/build_settings.h"
#include "host/contract/controls.h"
#include "pane/my_installer_pane.h"
#include "testing/fakes/fake_http_transport.h"
#include "testing/fakes/fixed_clock.h"
#include "testing/fakes/recording_pane_host.h"
#include "testing/private_keychain.h"
#include "testing/program_run.h"

namespace {

constexpr int kWrites = 60;

// The real launcher, remembering its last run so that the benchmark can wait for it.
class WaitableLauncher final : public platform::ProcessLauncher {
 public:
  std::optional<platform::StartedProcess> start(const std::string& path,
                                                const std::vector<std::string>& arguments,
                                                std::optional<std::string_view> input) override {
    last_ = real_.start(path, arguments, input);
    return last_;
  }
  void waitForExit(const platform::StartedProcess& process) override {
    real_.waitForExit(process);
    forget(process);
  }
  bool waitForExitWithin(const platform::StartedProcess& process,
                         std::chrono::milliseconds timeout) override {
    const bool ended = real_.waitForExitWithin(process, timeout);
    if (ended) forget(process);
    return ended;
  }
  void terminate(const platform::StartedProcess& process,
                 std::chrono::milliseconds grace) override {
    real_.terminate(process, grace);
    forget(process);
  }
  // False when the last run could not even start.
  bool waitForLastRun() {
    if (!last_) return false;
    waitForExit(*last_);
    return true;
  }

 private:
  void forget(const platform::StartedProcess& process) {
    if (last_ && last_->id == process.id) last_.reset();
  }

  backends::PosixSpawnLauncher real_;
  std::optional<platform::StartedProcess> last_;
};

// Whether secret-tool finds an item for that user, to know the figure timed a write that took.
bool storedItemHolds(const std::string& user) {
  const auto found = testing_support::runProgram("secret-tool", {"search", "--all", "user", user});
  return found.exitStatus == 0 && found.out.find("label = WENDIXPRINTER\n") != std::string::npos;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_GrantedExitToStoredItem(benchmark::State& state) {
  if (::access(std::string(build_settings::keychainToolPath).c_str(), X_OK) != 0) {
    state.SkipWithError("the keychain tool the pane was built with is not there");
    return;
  }
  fakes::FakeHttpTransport transport(R"({"access":true})");
  const fakes::FixedClock clock;
  WaitableLauncher launcher;
  fakes::RecordingPaneHost host;
  pane::MyInstallerPane pane(host, {transport, clock, launcher});
  const auto login = std::make_shared<host::TextField>("login");
  const auto password = std::make_shared<host::SecureTextField>("password");
  pane.setBrelmLogin(login);
  pane.setBrelmPassword(password);
  login->setStringValue("alice " + std::to_string(::getpid()));
  password->setStringValue("wonderland");

  for (auto _ : state) {
    pane.didEnterPane(host::InstallerDirectionForward);
    launcher.waitForLastRun();
    const auto start = std::chrono::steady_clock::now();
    pane.shouldExitPane(host::InstallerDirectionForward);
    if (!launcher.waitForLastRun()) {
      state.SkipWithError("the keychain tool did not start");
      return;
    }
    state.SetIterationTime(secondsSince(start));
  }
  if (!storedItemHolds(login->stringValue())) state.SkipWithError("no item was stored");
}

void BM_SecretToolStore(benchmark::State& state) {
  const std::string secretTool = testing_support::findOnPath("secret-tool");
  if (secretTool.empty()) {
    state.SkipWithError("secret-tool (libsecret-tools) is not installed");
    return;
  }
  backends::PosixSpawnLauncher launcher;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto run = launcher.start(
        secretTool, {"store", "--label=WENDIXPRINTER", "user", "bob", "server", "192.0.2.10"},
        "wonderland");
    if (!run) {
      state.SkipWithError("secret-tool did not start");
      return;
    }
    launcher.waitForExit(*run);
    state.SetIterationTime(secondsSince(start));
  }
  if (!storedItemHolds("bob")) state.SkipWithError("secret-tool stored nothing");
}

BENCHMARK(BM_GrantedExitToStoredItem)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kWrites)
    ->ReportAggregatesOnly();
BENCHMARK(BM_SecretToolStore)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kWrites)
    ->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
  if (!testing_support::PrivateKeychain::available()) {
    std::fprintf(stderr, "keychain_write_bench: gnome-keyring-daemon is not installed\n");
    return 1;
  }
  // Every client started from here on, the tool and secret-tool alike, uses it.
  const testing_support::PrivateKeychain keychain;
  return bench::runBenchmarks(argc, argv,
                              {{"granted exit to the stored item against one secret-tool store",
                                "BM_GrantedExitToStoredItem", "BM_SecretToolStore", 1.5}});
}
