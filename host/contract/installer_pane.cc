/*
 * Default pane behaviour: an empty title, nothing done on entry and every exit granted.
 */
#include "host/contract/installer_pane.h"

namespace host {

std::string InstallerPane::title() const { return {}; }

void InstallerPane::didEnterPane(InstallerSectionDirection) {}

bool InstallerPane::shouldExitPane(InstallerSectionDirection) { return true; }

}  // namespace host
