// What every benchmark program here ends with: after Google Benchmark's usual table, each figure
// at the median beside its reference from the same run, and beside its goal.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bench {

// The subject's median real time against the reference's, as a ratio.
struct Comparison {
  std::string what;
  std::string subject;  // benchmark names, as registered
  std::string reference;
  std::optional<double> goalRatio;  // the subject may take at most this many times the reference
};

// An aggregate of the subject against a fixed goal: its real time in milliseconds, or a counter.
struct Limit {
  std::string what;
  std::string subject;
  std::string aggregate;  // "median", "max", ...; "once" for a benchmark run once
  std::string counter;    // empty for the real time
  double goal;
  std::string unit;  // "ms" for the time; the counter's own unit otherwise
};

// Runs the benchmarks chosen on the command line (Google Benchmark's flags) and prints the
// summary. Returns the exit status: 0 unless the command line was wrong or a benchmark failed;
// a missed goal is reported, not an error.
int runBenchmarks(int argc, char** argv, const std::vector<Comparison>& comparisons,
                  const std::vector<Limit>& limits = {});

}  // namespace bench
