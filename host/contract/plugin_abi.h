// The symbols a pane bundle's shared library exports for the host.
#pragma once

#include "host/contract/installer_pane.h"

// Creates the bundle's pane; the host owns the result and deletes it after tearing down the view.
#define INSTALLER_PLUGIN_CREATE_PANE_SYMBOL "InstallerPluginCreatePane"

extern "C" {
using InstallerPluginCreatePaneFunction = host::InstallerPane* (*)(host::PaneHost* host);
}

// Optional (installer-host --check-service): connects to the service the pane speaks to, with the
// rules of its exchange, without sending a credential or any request; prints what it found on
// standard output. 0 when the service answered and is trusted, 1 otherwise. The options, or-ed:
// the report as one JSON object, and the probe: one verification request with a login no member
// can have, whose answer is printed as the service gave it, and nothing stored.
#define INSTALLER_PLUGIN_CHECK_SERVICE_SYMBOL "InstallerPluginCheckService"
#define INSTALLER_PLUGIN_CHECK_AS_JSON 1u
#define INSTALLER_PLUGIN_CHECK_WITH_PROBE 2u

extern "C" {
using InstallerPluginCheckServiceFunction = int (*)(unsigned options);
}
