// The real posix_spawn launcher, watched by a test: it can wait for the last run, name its
// process, and start another program in place of the one asked for (a slow or missing tool).
#pragma once

#include <sys/wait.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>

#include "backends/process_posix_spawn.h"

namespace testing_support {

class WatchedLauncher final : public platform::ProcessLauncher {
 public:
  std::optional<platform::StartedProcess> start(
      const std::string& path, const std::vector<std::string>& arguments,
      std::optional<std::string_view> standardInput) override {
    last_ = real_.start(replacement_.value_or(path), arguments, standardInput);
    return last_;
  }

  void waitForExit(const platform::StartedProcess& process) override {
    if (reaped_.count(process.id) != 0) return;
    // The status is kept for the caller, which learns it later as if it had reaped the run.
    // Blocking, as the real launcher's waitForExit: a poll would add its own delay to what the
    // benchmarks time.
    int status = 0;
    pid_t reaped = 0;
    while ((reaped = ::waitpid(static_cast<pid_t>(process.id), &status, 0)) < 0 && errno == EINTR) {
    }
    reaped_[process.id] = reaped < 0          ? kNoStatus
                          : WIFEXITED(status) ? WEXITSTATUS(status)
                                              : 128 + WTERMSIG(status);
    forget(process);
  }

  bool waitForExitWithin(const platform::StartedProcess& process,
                         std::chrono::milliseconds timeout) override {
    const bool ended = real_.waitForExitWithin(process, timeout);
    if (ended) forget(process);
    return ended;
  }

  std::optional<int> exitStatusWithin(const platform::StartedProcess& process,
                                      std::chrono::milliseconds timeout) override {
    if (const auto reaped = reaped_.find(process.id); reaped != reaped_.end()) {
      return reaped->second;
    }
    const auto status = real_.exitStatusWithin(process, timeout);
    if (status) forget(process);
    return status;
  }

  void terminate(const platform::StartedProcess& process,
                 std::chrono::milliseconds grace) override {
    if (reaped_.count(process.id) != 0) return;  // its id may be another process's by now
    real_.terminate(process, grace);
    forget(process);
  }

  // The caller never waits for its own last run; a test has to, before it looks at the result.
  void waitForLastRun() {
    if (last_) waitForExit(*last_);
  }

  // The process id of the last run while it may still be going on.
  std::optional<std::int64_t> lastRunId() const {
    return last_ ? std::optional(last_->id) : std::nullopt;
  }

  // From now on every run starts this program instead.
  void replaceProgram(std::string path) { replacement_ = std::move(path); }

 private:
  void forget(const platform::StartedProcess& process) {
    if (last_ && last_->id == process.id) last_.reset();
  }

  backends::PosixSpawnLauncher real_;
  std::optional<platform::StartedProcess> last_;
  std::optional<std::string> replacement_;
  // The exit status of each run the test waited for itself, or this when it could not tell.
  static constexpr int kNoStatus = -1;
  std::map<std::int64_t, int> reaped_;
};

}  // namespace testing_support
