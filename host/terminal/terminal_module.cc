// The module installer-host-terminal.so: exports the terminal window's entry point.

#include "host/terminal/terminal_module.h"

#include <iostream>
#include <memory>
#include <type_traits>

#include "backends/process_posix_spawn.h"
#include "backends/workspace_xdg_open.h"
#include "host/terminal/run_installer_window.h"

extern "C" __attribute__((visibility("default"))) int InstallerHostRunTerminalWindow(
    const char* bundle, const InstallerHostWindowRun* run) {
  // The entry point is found by its symbol's name, where no compiler compares types, so a
  // signature that drifts from the header's function type has to fail here.
  static_assert(std::is_same_v<decltype(&InstallerHostRunTerminalWindow),
                               InstallerHostRunTerminalWindowFunction>);
  try {
    // Declared outside the call because the window run holds it by reference until it returns.
    // `run` must not be null: it is dereferenced.
    backends::XdgOpenWorkspace workspace(std::make_shared<backends::PosixSpawnLauncher>());
    return host::terminal::runInstallerWindow(bundle, workspace, host::hooksOf(*run));
  } catch (const std::exception& failure) {
    // Nothing may cross back into the host.
    std::cerr << "installer-host: " << failure.what() << '\n';
    return 1;
  }
}
