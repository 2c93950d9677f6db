// A child process for tests that run real programs: pipes to its standard input, output and
// error, bounded waits, and a kill if a test leaves it running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class ChildProcess {
 public:
  // Starts argv[0] (a path) with the arguments and the environment of the test plus `extraEnv`
  // ("NAME=value" entries, each in the place of the test's own of that name). Throws
  // std::runtime_error when it cannot be started.
  explicit ChildProcess(const std::vector<std::string>& argv,
                        const std::vector<std::string>& extraEnv = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // False when the child no longer reads its input.
  bool writeInput(const std::string& text);
  void closeInput();

  // One line of standard output without its line feed; nothing at the end of the output or when
  // none comes within the wait.
  std::optional<std::string> readLine(std::chrono::milliseconds wait = std::chrono::seconds(30));

  // Everything written to standard error, once the process has ended.
  std::string errorOutput();

  void signal(int number);

  // The wait status once the process has ended; nothing if it outlives the wait.
  std::optional<int> waitForExit(std::chrono::milliseconds wait = std::chrono::seconds(30));
  // The exit code, or -1 when the process did not end normally within the wait.
  int exitCode(std::chrono::milliseconds wait = std::chrono::seconds(30));

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  int stderr_ = -1;
  std::string pending_;
  std::optional<int> status_;
};

}  // namespace testing_support
