// The terminal front end's entry point, as installer-host finds it in the module
// installer-host-terminal.so.
//
// The window in the terminal is built as a module of its own, as the graphical window is, so that
// the toolkit's library is loaded only when that window opens: the automation mode and the
// graphical window start without it.
#pragma once

#include "host/app/window_run.h"

#define INSTALLER_HOST_TERMINAL_ENTRY_SYMBOL "InstallerHostRunTerminalWindow"

extern "C" {
// Runs the window in the terminal of standard input and output on the pane bundle at `bundle`,
// as host::terminal::runInstallerWindow does, with the browser opened through xdg-open; returns
// its exit status. `run` takes the administrator's log and hears when the window is shown
// (host/app/window_run.h).
using InstallerHostRunTerminalWindowFunction = int (*)(const char* bundle,
                                                       const InstallerHostWindowRun* run);
}
