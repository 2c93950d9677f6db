// The platform's process launcher: starts a program as a process of its own, beside the caller.
//
// Interface only; backends/process_posix_spawn is the real one, tests use in-memory ones.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A process that a launcher started. It stays the launcher's to reap: each one is waited for
// once at most, through the launcher that started it.
struct StartedProcess {
  std::int64_t id = 0;
};

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;

  // Starts the program at the absolute `path`, with no search and no shell, giving it
  // `arguments` after its own name, each as one whole argument. It inherits the environment
  // unchanged and its output goes nowhere. `standardInput`, when given, is all the program reads
  // on its standard input, which then ends; the bytes are handed over before this returns and
  // the launcher keeps no copy. Without it, standard input is empty.
  //
  // Returns as soon as the program is running, without waiting for it to read or to end; nothing
  // when it could not be started.
  virtual std::optional<StartedProcess> start(const std::string& path,
                                              const std::vector<std::string>& arguments,
                                              std::optional<std::string_view> standardInput) = 0;

  // Blocks until the process has ended, then lets the system forget it.
  virtual void waitForExit(const StartedProcess& process) = 0;

  // Waits at most `timeout` for the process to end. Its exit status once it has ended, and it is
  // then forgotten as by waitForExit (128 + the signal's number when a signal ended it); nothing
  // while it is still going, or from a launcher that cannot tell.
  virtual std::optional<int> exitStatusWithin(const StartedProcess& /*process*/,
                                              std::chrono::milliseconds /*timeout*/) {
    return std::nullopt;
  }
};

}  // namespace platform
