// installer-host's interactive mode: the installer window on the terminal it was started in.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "host/app/window_run.h"
#include "host/contract/workspace.h"

namespace host::terminal {

// Loads the pane bundle, opens the window on the terminal of standard input and output and runs
// it until the user quits. Returns the exit status: 0 when the installer was closed from its
// summary, 1 when it was quit before, or when the bundle cannot be loaded or the terminal set up,
// 2 without a terminal; says why on standard error. The terminal is put back as it was on every
// way out, and the pane is ended (waiting for the keychain runs it started) before this returns;
// a quit signal ends the process as that signal would.
// An address the workspace cannot open is shown in a notice, at once or, when its opener fails
// later, as soon as the window is about to wait for the user. The administrator's log lines go to
// `hooks.log` (see Installer::setLog), and `hooks.shown` runs once the window is shown.
int runInstallerWindow(const std::filesystem::path& bundle, WatchedWorkspace& workspace,
                       WindowRunHooks hooks = {});

}  // namespace host::terminal
