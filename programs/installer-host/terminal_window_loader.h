// Opens the window in the terminal through its module (host/terminal/terminal_module.h), loaded
// only now, so that the other ways of running the installer never load the terminal toolkit.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace installer_host {

// The window's exit status, or nothing when the module cannot be loaded (`why` then says why).
// The administrator's log goes to the open descriptor logDescriptor (-1: none).
std::optional<int> runTerminalWindow(const std::filesystem::path& module,
                                     const std::filesystem::path& bundle, int logDescriptor,
                                     std::string& why);

}  // namespace installer_host
