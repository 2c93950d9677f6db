// Typing a 100,000-character login into the real pane in the automation mode, one change a
// character, against typing the same characters into the password field: the pane's login rule
// reads the whole login on every change of either field, so the login's figure is the rule's
// cost over the password's, which the rule never reads. The bundle is the one built here; its
// removal of the stored item on entering runs against a private keychain.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

#include "bench/summary.h"
#include "host/app/installer.h"
#include "host/app/script_session.h"
#include "testing/private_keychain.h"

namespace {

constexpr int kCharacters = 100000;

std::string typingEvents(const char* field) {
  std::string text;
  const char* pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  for (int i = 0; i < kCharacters; ++i) text += pieces[i % 4];
  return std::string("{\"do\":\"continue\"}\n{\"do\":\"type\",\"field\":\"") + field +
         "\",\"text\":\"" + text + "\"}\n";
}

void typeInto(benchmark::State& state, const char* field) {
  const std::string events = typingEvents(field);
  std::string answers;
  for (auto _ : state) {
    std::istringstream input(events);
    std::ostringstream output;
    host::ScriptSession session(input, output);
    host::Installer installer(session, session);
    installer.loadPane(PANE_BUNDLE);
    // Only the events: not the bundle's load, nor the pane's end, which waits for its keychain run.
    const auto start = std::chrono::steady_clock::now();
    session.run(installer);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    answers = output.str();
  }
  if (answers.find("\"passwordLength\"") == std::string::npos) {
    state.SkipWithError("the pane did not answer");
  }
}

void BM_TypeLogin(benchmark::State& state) { typeInto(state, "login"); }
void BM_TypePassword(benchmark::State& state) { typeInto(state, "password"); }

BENCHMARK(BM_TypeLogin)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly();
BENCHMARK(BM_TypePassword)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
  if (!testing_support::PrivateKeychain::available()) {
    std::fprintf(stderr, "login_typing_bench: gnome-keyring-daemon is not installed\n");
    return 1;
  }
  const testing_support::PrivateKeychain keychain;
  return bench::runBenchmarks(argc, argv,
                              {{"typing a 100,000-character login against typing the same password",
                                "BM_TypeLogin", "BM_TypePassword", 2.0}});
}
