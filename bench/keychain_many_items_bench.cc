// The keychain tool's removal and write of the print server's item in a keychain that already
// holds many network passwords of other programs (a file manager's shares, say), against one
// `secret-tool store` in the same keychain: the tool reads every item's label to find the ones
// it removes, which must cost little whatever the keychain holds.
//
// Each size has a private keychain of its own, filled before the figures by this program run
// again with "--fill N" on that keychain's bus. Every run must succeed: one that fails stops the
// benchmark.
#include <benchmark/benchmark.h>
#include <libsecret/secret.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "bench/summary.h"
#include "testing/keychain_tool_arguments.h"
#include "testing/private_keychain.h"
#include "testing/program_run.h"

namespace {

constexpr int kRuns = 15;

const SecretSchema& otherProgramsSchema() {
  static const SecretSchema schema = [] {
    SecretSchema built{};
    built.name = "org.gnome.keyring.NetworkPassword";
    built.flags = SECRET_SCHEMA_NONE;
    std::size_t at = 0;
    for (const char* name : {"user", "server", "protocol"}) {
      built.attributes[at++] = {name, SECRET_SCHEMA_ATTRIBUTE_STRING};
    }
    return built;
  }();
  return schema;
}

// Adds `count` items of other programs to the session's keychain; false when one fails.
bool fill(int count) {
  for (int i = 0; i < count; ++i) {
    const std::string server = "share-" + std::to_string(i) + ".example.org";
    GError* error = nullptr;
    const bool stored = secret_password_store_sync(
        &otherProgramsSchema(), SECRET_COLLECTION_DEFAULT, ("smb://" + server).c_str(), "password",
        nullptr, &error, "user", "member", "server", server.c_str(), "protocol", "smb", nullptr);
    if (error != nullptr) g_error_free(error);
    if (!stored) return false;
  }
  return true;
}

const int kSizes[] = {1000, 10000};
std::map<int, std::unique_ptr<testing_support::PrivateKeychain>> keychains;

// Points the programs started from now on at the keychain of that size.
bool useKeychainOf(benchmark::State& state) {
  const auto found = keychains.find(static_cast<int>(state.range(0)));
  if (found == keychains.end()) {
    state.SkipWithError("no keychain of that size");
    return false;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", found->second->busAddress().c_str(), 1);
  return true;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RemovalAndWrite(benchmark::State& state) {
  if (!useKeychainOf(state)) return;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto removed = testing_support::runProgram(
        KEYCHAIN_TOOL, {"delete-internet-password", "-l", "WENDIXPRINTER"});
    const auto written = testing_support::runProgram(
        KEYCHAIN_TOOL, testing_support::printServerWriteArguments("alice", "192.0.2.10"),
        "wonderland\n");
    state.SetIterationTime(secondsSince(start));
    if ((removed.exitStatus != 0 && removed.exitStatus != 44) || written.exitStatus != 0) {
      state.SkipWithError(("the tool failed: " + removed.err + written.err).c_str());
      return;
    }
  }
}

void BM_SecretToolStore(benchmark::State& state) {
  if (!useKeychainOf(state)) return;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto stored = testing_support::runProgram(
        "secret-tool", {"store", "--label=WENDIXPRINTER", "user", "bob", "server", "192.0.2.10"},
        "wonderland");
    state.SetIterationTime(secondsSince(start));
    if (stored.exitStatus != 0) {
      state.SkipWithError(("secret-tool failed: " + stored.err).c_str());
      return;
    }
  }
}

// Both at each size, each run timed on its own.
void atEachSize(benchmark::internal::Benchmark* benchmark) {
  for (const int size : kSizes) benchmark->Arg(size);
  benchmark->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(1)
      ->Repetitions(kRuns)
      ->ReportAggregatesOnly();
}

BENCHMARK(BM_SecretToolStore)->Apply(atEachSize);
BENCHMARK(BM_RemovalAndWrite)->Apply(atEachSize);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--fill") == 0) return fill(std::atoi(argv[2])) ? 0 : 1;
  if (!testing_support::PrivateKeychain::available()) {
    std::fprintf(stderr, "keychain_many_items_bench: gnome-keyring-daemon is not installed\n");
    return 1;
  }
  for (const int size : kSizes) {
    keychains[size] = std::make_unique<testing_support::PrivateKeychain>();
    const auto filled =
        testing_support::runProgram("/proc/self/exe", {"--fill", std::to_string(size)});
    if (filled.exitStatus != 0) {
      std::fprintf(stderr, "keychain_many_items_bench: %d items could not be stored\n", size);
      return 1;
    }
  }
  const int status = bench::runBenchmarks(
      argc, argv,
      {{"removal and write among 1,000 other items against one secret-tool store",
        "BM_RemovalAndWrite/1000", "BM_SecretToolStore/1000", 2.0},
       {"removal and write among 10,000 other items against one secret-tool store",
        "BM_RemovalAndWrite/10000", "BM_SecretToolStore/10000", 2.0}});
  // Each keychain puts back the bus it found, the last made first.
  while (!keychains.empty()) keychains.erase(std::prev(keychains.end()));
  return status;
}
