// Process launcher backend on posix_spawn: implements platform::ProcessLauncher.
//
// The child gets exactly three descriptors: standard input from a pipe (or /dev/null), standard
// output and error on /dev/null. Every other descriptor of the caller is closed in the child,
// its signal handlers are back to their defaults and no signal is blocked. A path or argument
// holding a NUL byte is refused. The id of a started process is its process id.
#pragma once

#include "platform/process_launcher.h"

namespace backends {

class PosixSpawnLauncher final : public platform::ProcessLauncher {
 public:
  std::optional<platform::StartedProcess> start(
      const std::string& path, const std::vector<std::string>& arguments,
      std::optional<std::string_view> standardInput) override;

  void waitForExit(const platform::StartedProcess& process) override;
  bool waitForExitWithin(const platform::StartedProcess& process,
                         std::chrono::milliseconds timeout) override;
  void terminate(const platform::StartedProcess& process, std::chrono::milliseconds grace) override;
};

}  // namespace backends
