// Opens the graphical window through its module (host/desktop/desktop_module.h), loaded only
// now, so that the other ways of running the installer never load Qt.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/app/window_run.h"
#include "host/desktop/display_probe.h"

namespace installer_host {

// The window's exit status, or nothing when the module cannot be loaded (`why` then says why).
// `hooks` take the administrator's log and hear when the window is shown.
std::optional<int> runDesktopWindow(const std::filesystem::path& module,
                                    const std::filesystem::path& bundle,
                                    const host::desktop::DisplayChoice& display,
                                    host::WindowRunHooks& hooks, std::string& why);

}  // namespace installer_host
