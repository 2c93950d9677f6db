// The real posix_spawn launcher, watched by a test: it can wait for the last run, name its
// process, and start another program in place of the one asked for (a slow or missing tool).
#pragma once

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
    real_.waitForExit(process);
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
    const auto status = real_.exitStatusWithin(process, timeout);
    if (status) forget(process);
    return status;
  }

  void terminate(const platform::StartedProcess& process,
                 std::chrono::milliseconds grace) override {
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
};

}  // namespace testing_support
