// Whether the installer's graphical window can open here: a display named in the environment
// (WAYLAND_DISPLAY or DISPLAY) that answers, and a Qt platform plugin to show it on.
//
// Qt ends the process when its platform cannot connect, so the host asks here first and opens
// the terminal window instead, or says why. Nothing of Qt is started by the probe.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace host::desktop {

struct DisplayChoice {
  // The Qt platform to open the window on; empty to leave it to QT_QPA_PLATFORM, which the user
  // set and the probe respects.
  std::string platform;
};

// The display to use, or nothing when none can be reached; `why` then says what is missing: no
// display that answers, or a display that answers with no Qt platform plugin for it.
std::optional<DisplayChoice> reachableDisplay(std::string* why = nullptr);
// The same, with Qt's platform plugins looked for in `platformPlugins`.
std::optional<DisplayChoice> reachableDisplay(const std::filesystem::path& platformPlugins,
                                              std::string* why);

}  // namespace host::desktop
