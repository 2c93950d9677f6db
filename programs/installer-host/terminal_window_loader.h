// Opens the window in the terminal through its module (host/terminal/terminal_module.h), loaded
// only now, so that the other ways of running the installer never load the terminal toolkit.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/app/window_run.h"

namespace installer_host {

// The window's exit status, or nothing when the module cannot be loaded (`why` then says why).
// `hooks` take the administrator's log and hear when the window is shown.
std::optional<int> runTerminalWindow(const std::filesystem::path& module,
                                     const std::filesystem::path& bundle,
                                     host::WindowRunHooks& hooks, std::string& why);

}  // namespace installer_host
