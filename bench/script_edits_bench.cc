// The automation mode's edit events on a long text: a type and an erase of 100,000 characters
// against ten of 10,000 characters each, the same characters in all. When each event is linear in
// its length the two take the same time; a quadratic one would take ten times as long. The pane
// is the hosts' small in-memory one, which does nothing on a change but count it, so the figure
// is the automation mode's and the field's own work.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "bench/summary.h"
#include "host/app/installer.h"
#include "host/app/script_session.h"
#include "host/app/test_pane.h"

namespace {

// `times` pairs of a type of `characters` characters (one to four bytes each) and its erase.
std::string editEvents(int characters, int times) {
  std::string text;
  const char* pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  for (int i = 0; i < characters; ++i) text += pieces[i % 4];
  std::string events = "{\"do\":\"continue\"}\n";
  for (int i = 0; i < times; ++i) {
    events += "{\"do\":\"type\",\"field\":\"password\",\"text\":\"" + text + "\"}\n";
    events +=
        "{\"do\":\"erase\",\"field\":\"password\",\"count\":" + std::to_string(characters) + "}\n";
  }
  return events;
}

void runEdits(benchmark::State& state, int characters, int times) {
  const std::string events = editEvents(characters, times);
  std::size_t changes = 0;
  for (auto _ : state) {
    std::istringstream input(events);
    std::ostringstream output;
    host::ScriptSession session(input, output);
    host::Installer installer(session, session);
    auto pane = std::make_unique<host::testing::TestPane>(installer);
    pane->keepsChangedTexts = false;
    auto& seen = *pane;
    auto view = host::loadView(host::testing::kTestViewDescription, *pane);
    installer.attachPane(host::LoadedPlugin{"bench", std::move(pane), std::move(view)});
    session.run(installer);
    changes = seen.changeCount;
    benchmark::DoNotOptimize(output);
  }
  if (changes != std::size_t(2) * characters * times) state.SkipWithError("edits were lost");
  state.counters["per_change"] =
      benchmark::Counter(2.0 * characters * times, benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_TypeThenErase100000(benchmark::State& state) { runEdits(state, 100000, 1); }
void BM_TenTypeThenErase10000(benchmark::State& state) { runEdits(state, 10000, 10); }

BENCHMARK(BM_TypeThenErase100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly();
BENCHMARK(BM_TenTypeThenErase10000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
  return bench::runBenchmarks(argc, argv,
                              {{"type and erase of 100,000 characters against ten of 10,000",
                                "BM_TypeThenErase100000", "BM_TenTypeThenErase10000", 1.5}});
}
