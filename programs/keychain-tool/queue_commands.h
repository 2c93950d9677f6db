// The keychain tool's commands for the items the print agent keeps for each print queue
// (queue_keychain/queue_keychain.h): written, listed and removed the way the agent does it, for
// scripts and for the agent's tests. The pane's own item is never touched by them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace keychain_tool {

// Whether the sub-command is one of these.
bool isQueueCommand(const std::string& subCommand);

// Runs `arguments` (the sub-command first); returns the tool's exit status.
int runQueueCommand(const std::vector<std::string>& arguments);

std::string queueUsageText();

}  // namespace keychain_tool
