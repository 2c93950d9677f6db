// For the start-up benchmarks: one run of a program, timed from its start to its first line of
// output, and reaped for its peak resident memory; and how such runs are registered.
#pragma once

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

namespace bench {

struct ChildRunOptions {
  // Written to the program's standard input once it has started; without it, the program reads
  // /dev/null. The input ends once the first line has been read.
  std::optional<std::string> input;
  // Sends the program's standard error to /dev/null rather than to this program's.
  bool discardErrors = false;
};

struct ChildRun {
  std::string firstLine;   // without its newline
  bool lineEnded = false;  // the first line ended with a newline, not with the output
  double secondsToFirstLine = 0;
  double peakMebibytes = 0;  // 0 when the program was not reaped
  bool exitedZero = false;   // started, given all of its input, and exited with 0
};

// Runs `argv` (its first element the program's path), with SIGPIPE at its default, as from a
// shell, whatever this program does with it; reads its output to the end before reaping it.
ChildRun runChild(const std::vector<std::string>& argv, const ChildRunOptions& options = {});

// Sets a benchmark up as single starts, each timed by runChild rather than by Google Benchmark,
// reported only as aggregates, the largest among them; the caller adds how many starts.
void asStarts(benchmark::internal::Benchmark* starts);

}  // namespace bench
