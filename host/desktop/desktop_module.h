// The graphical front end's entry point, as installer-host finds it in the module
// installer-host-desktop.so.
//
// The window is built as a module of its own so that Qt's libraries are loaded only when the
// graphical window opens: the terminal window and the automation mode start without them.
#pragma once

#include "host/app/window_run.h"

#define INSTALLER_HOST_DESKTOP_ENTRY_SYMBOL "InstallerHostRunDesktopWindow"

extern "C" {
// Runs the graphical window on the pane bundle at `bundle`, on the Qt platform `platform` (empty:
// Qt's own choice), as host::desktop::runInstallerWindow does; returns its exit status. `run`
// takes the administrator's log and hears when the window is shown (host/app/window_run.h).
using InstallerHostRunDesktopWindowFunction = int (*)(const char* bundle, const char* platform,
                                                      const InstallerHostWindowRun* run);
}
