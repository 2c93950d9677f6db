// installer-host's interactive mode: the installer window on the terminal it was started in.
#pragma once

#include <filesystem>

#include "host/contract/workspace.h"

namespace host::terminal {

// Loads the pane bundle, opens the window on the terminal of standard input and output and runs
// it until the user quits. Returns the exit status (2 without a terminal, 1 when the bundle
// cannot be loaded or the terminal set up); says why on standard error. The terminal is put
// back as it was on every way out; a quit signal ends the process as that signal would.
int runInstallerWindow(const std::filesystem::path& bundle, Workspace& workspace);

}  // namespace host::terminal
