// The one symbol a pane bundle's shared library exports for the host.
#pragma once

#include "host/contract/installer_pane.h"

// Creates the bundle's pane; the host owns the result and deletes it after tearing down the view.
#define INSTALLER_PLUGIN_CREATE_PANE_SYMBOL "InstallerPluginCreatePane"

extern "C" {
using InstallerPluginCreatePaneFunction = host::InstallerPane* (*)(host::PaneHost* host);
}
