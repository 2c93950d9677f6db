/*
 * Starts a program with pipes on its output and, if asked, its input, and times it to its first
 * line. The order then matters: the input is closed, the output drained to its end, and only then
 * is the program reaped, so that neither side waits for the other. A failure on the way returns
 * the result as filled so far, with exitedZero false.
 */
#include "bench/child_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

extern char** environ;

namespace bench {
namespace {

// The values must not be empty, as the end iterator would be dereferenced.
double largest(const std::vector<double>& values) {
  return *std::max_element(values.begin(), values.end());
}

}  // namespace

ChildRun runChild(const std::vector<std::string>& argv, const ChildRunOptions& options) {
  ChildRun result;
  int in[2] = {-1, -1};
  int out[2];
  if (options.input && ::pipe2(in, O_CLOEXEC) != 0) return result;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    if (options.input) {
      ::close(in[0]);
      ::close(in[1]);
    }
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.input) {
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (options.discardErrors) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  // An ignored signal stays ignored across exec, so SIGPIPE is reset explicitly.
  posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  // posix_spawn takes pointers to mutable characters; this copy provides them and must not change
  // while they are in use.
  std::vector<std::string> arguments = argv;
  std::vector<char*> pointers;
  for (auto& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, pointers[0], &actions, &attributes, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // With the parent's copy of the write end still open, the reads below would never see the output
  // end.
  if (options.input) ::close(in[0]);
  ::close(out[1]);
  bool wrote = spawned == 0;
  if (wrote && options.input && !options.input->empty()) {
    const std::string& input = *options.input;
    wrote = ::write(in[1], input.data(), input.size()) == static_cast<ssize_t>(input.size());
  }
  char c = 0;
  while (wrote && ::read(out[0], &c, 1) == 1 && c != '\n') result.firstLine += c;
  // c holds the last byte read, so output ending without a newline leaves this false.
  result.lineEnded = c == '\n';
  result.secondsToFirstLine =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (options.input) ::close(in[1]);
  while (::read(out[0], &c, 1) == 1) {
  }
  ::close(out[0]);

  int status = 0;
  rusage usage{};
  // After a failed spawn wait4 is not reached: with pid still -1 it would wait for any child.
  if (spawned != 0 || ::wait4(pid, &status, 0, &usage) != pid) return result;
  result.peakMebibytes = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kibibytes
  result.exitedZero = wrote && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

void asStarts(benchmark::internal::Benchmark* starts) {
  starts->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(1)
      ->ComputeStatistics("max", largest)
      ->ReportAggregatesOnly();
}

}  // namespace bench
