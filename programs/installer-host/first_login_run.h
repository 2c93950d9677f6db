// installer-host's part of the first login (host/app/first_login.h): whether this run shows the
// installer, and the record of how a shown window ended; each decision goes to the log.
#pragma once

#include "host/app/administrator_log.h"

namespace installer_host {

// For --first-login: false when the installer is not to show at this login.
bool showsAtThisLogin(const host::AdministratorLog& log);

// After a window ended with `exitStatus`: when it was shown and closed from its summary or quit,
// the member's state file records it, so that the start at login stops.
void recordWindowEnding(const host::AdministratorLog& log, bool shown, int exitStatus);

}  // namespace installer_host
