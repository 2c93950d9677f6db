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

// A process that a launcher started. It stays the launcher's to reap: each one is reaped once,
// through the launcher that started it, and is never used again once it has been.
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
  // A path or an argument holding a NUL byte cannot be handed over whole, so it is refused: such
  // a program is never started, not even with the text cut short.
  //
  // Returns as soon as the program is running, without waiting for it to read or to end; nothing
  // when it could not be started.
  virtual std::optional<StartedProcess> start(const std::string& path,
                                              const std::vector<std::string>& arguments,
                                              std::optional<std::string_view> standardInput) = 0;

  // Blocks until the process has ended, then reaps it.
  virtual void waitForExit(const StartedProcess& process) = 0;

  // Waits at most `timeout` for the process to end. True when it has ended and has been reaped;
  // false while it is still going. A zero timeout only looks, so a caller can reap a process
  // that has ended without ever blocking.
  virtual bool waitForExitWithin(const StartedProcess& process,
                                 std::chrono::milliseconds timeout) = 0;

  // Ends a process that is still going and reaps it: asks it to end (SIGTERM), and forces it
  // (SIGKILL) if it is still going after `grace`.
  virtual void terminate(const StartedProcess& process, std::chrono::milliseconds grace) = 0;
};

}  // namespace platform
