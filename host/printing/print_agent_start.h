// Starting the print agent in the member's session when it does not run there yet: by its path,
// with no shell, detached from the installer (its own session, no descriptor of the installer's
// but /dev/null for its standard ones) and never waited for.
#pragma once

#include <filesystem>
#include <string>

namespace host_printing {

// Whether a process of this user runs `agent` (its executable, resolved) in this session: with
// the same session bus as this process when this process has one.
bool agentRuns(const std::filesystem::path& agent);

// Starts `agent` unless agentRuns(agent). Nothing, or why it could not be started.
std::string startAgentUnlessRunning(const std::filesystem::path& agent);

}  // namespace host_printing
