// Opens the graphical window through its module (host/desktop/desktop_module.h), loaded only
// now, so that the other ways of running the installer never load Qt.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/desktop/display_probe.h"

namespace installer_host {

// The window's exit status, or nothing when the module cannot be loaded (`why` then says why).
// The administrator's log goes to the open descriptor logDescriptor (-1: none).
std::optional<int> runDesktopWindow(const std::filesystem::path& module,
                                    const std::filesystem::path& bundle,
                                    const host::desktop::DisplayChoice& display, int logDescriptor,
                                    std::string& why);

}  // namespace installer_host
