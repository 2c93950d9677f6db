// The module installer-host-printing.so: printing on this computer as the installer sees it,
// with the spooler's library behind it. The host loads it at the summary only
// (host/app/loaded_printing.h), so that no other part of the installer loads libcups.
#pragma once

#include "host/app/printing_on_this_computer.h"

#define INSTALLER_HOST_PRINTING_ENTRY_SYMBOL "InstallerHostPrintingOnThisComputer"

// The module's one object, which lives as long as the process.
using InstallerHostPrintingFunction = host::PrintingOnThisComputer* (*)();
