/*
 * Runs the registered benchmarks once and prints, below the usual table, how their figures stand
 * against references and goals. The reporter passes results through to the console while filing
 * them by benchmark name and aggregate name. Only after the run has ended do the print functions
 * look figures up there, bring times to milliseconds and judge them. A figure that was not
 * recorded leaves its line out, so a filtered run gives a shorter summary.
 */
#include "bench/summary.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <utility>

namespace bench {
namespace {

using Run = benchmark::BenchmarkReporter::Run;

// The usual console table, keeping the aggregates for the summary.
class SummaryReporter final : public benchmark::ConsoleReporter {
 public:
  // Colours only for a terminal: logs and CI keep plain text.
  SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Set once and never cleared, so a single failed run decides the exit status whatever
      // follows.
      if (run.error_occurred) failed_ = true;
      if (run.run_type == Run::RT_Aggregate) {
        // A later run with the same name and aggregate replaces the earlier one.
        aggregates_[{run.run_name.function_name, run.aggregate_name}] = run;
      } else {
        // A benchmark run once (a long measurement) has no aggregate: its run stands for itself.
        aggregates_[{run.run_name.function_name, "once"}] = run;
      }
    }
  }

  // The pointer refers into the map, so it is good only while the reporter lives.
  const Run* find(const std::string& name, const std::string& aggregate) const {
    const auto found = aggregates_.find({name, aggregate});
    return found == aggregates_.end() ? nullptr : &found->second;
  }

  bool failed() const { return failed_; }

 private:
  std::map<std::pair<std::string, std::string>, Run> aggregates_;
  bool failed_ = false;
};

// The adjusted time is in the run's own unit; dividing by units per second gives seconds first.
// 2500 us becomes 2500 * 1e3 / 1e6 = 2.5 ms.
double milliseconds(const Run& run) {
  return run.GetAdjustedRealTime() * 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

void printComparison(const SummaryReporter& reporter, const Comparison& c) {
  const Run* subject = reporter.find(c.subject, "median");
  const Run* reference = reporter.find(c.reference, "median");
  if (subject == nullptr || reference == nullptr) return;  // not run this time
  const double ratio = milliseconds(*subject) / milliseconds(*reference);
  std::printf("%s, median: %.4g ms against %.4g ms, %.3fx", c.what.c_str(), milliseconds(*subject),
              milliseconds(*reference), ratio);
  // Equality meets this goal: 3 ms against 2 ms is 1.50x, within a goal of 1.50.
  if (c.goalRatio)
    std::printf(" (goal at most %.2fx: %s)", *c.goalRatio, verdict(ratio <= *c.goalRatio));
  std::printf("\n");
}

void printLimit(const SummaryReporter& reporter, const Limit& limit) {
  const Run* subject = reporter.find(limit.subject, limit.aggregate);
  if (subject == nullptr) return;
  double value = 0;
  if (limit.counter.empty()) {
    value = milliseconds(*subject);
  } else {
    const auto counter = subject->counters.find(limit.counter);
    if (counter == subject->counters.end()) return;
    value = counter->second.value;
  }
  // Unlike a ratio, a value equal to its goal counts as missed.
  std::printf("%s, %s: %.4g %s (goal under %.4g %s: %s)\n", limit.what.c_str(),
              limit.aggregate.c_str(), value, limit.unit.c_str(), limit.goal, limit.unit.c_str(),
              verdict(value < limit.goal));
}

}  // namespace

int runBenchmarks(int argc, char** argv, const std::vector<Comparison>& comparisons,
                  const std::vector<Limit>& limits) {
  benchmark::Initialize(&argc, argv);
  // Initialize has taken its own flags out of argv, so whatever remains is unknown.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n");
  for (const auto& comparison : comparisons) printComparison(reporter, comparison);
  for (const auto& limit : limits) printLimit(reporter, limit);
  std::fflush(stdout);
  return reporter.failed() ? 1 : 0;
}

}  // namespace bench
