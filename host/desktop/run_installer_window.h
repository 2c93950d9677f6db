// installer-host's graphical mode: the installer's window on the desktop, on Qt Widgets.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "host/app/window_run.h"
#include "host/desktop/display_probe.h"

namespace host::desktop {

// Loads the pane bundle, opens the window on the display chosen and runs it until the user
// closes or quits it. Returns the exit status: 0 when closed from the summary, 1 when quit before
// it or when the bundle cannot be loaded (said on standard error). The pane is destroyed before
// this returns; a quit signal then ends the process as that signal would. The administrator's log
// lines go to `hooks.log` (see Installer::setLog), and `hooks.shown` runs once the window is shown.
int runInstallerWindow(const std::filesystem::path& bundle, const DisplayChoice& display,
                       WindowRunHooks hooks = {});

}  // namespace host::desktop
