// The module installer-host-desktop.so: exports the graphical window's entry point.

#include "host/desktop/desktop_module.h"

#include <iostream>
#include <type_traits>

#include "host/desktop/run_installer_window.h"

extern "C" __attribute__((visibility("default"))) int InstallerHostRunDesktopWindow(
    const char* bundle, const char* platform, const InstallerHostWindowRun* run) {
  static_assert(std::is_same_v<decltype(&InstallerHostRunDesktopWindow),
                               InstallerHostRunDesktopWindowFunction>);
  try {
    return host::desktop::runInstallerWindow(bundle, {platform}, host::hooksOf(*run));
  } catch (const std::exception& failure) {
    // Nothing may cross back into the host.
    std::cerr << "installer-host: " << failure.what() << '\n';
    return 1;
  }
}
