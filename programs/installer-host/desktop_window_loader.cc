/*
 * Finds the window's entry function in the module and calls it, passing on its exit status.
 */
#include "programs/installer-host/desktop_window_loader.h"

#include "host/desktop/desktop_module.h"
#include "programs/installer-host/module_entry.h"

namespace installer_host {

std::optional<int> runDesktopWindow(const std::filesystem::path& module,
                                    const std::filesystem::path& bundle,
                                    const host::desktop::DisplayChoice& display,
                                    host::WindowRunHooks& hooks, std::string& why) {
  const auto run = reinterpret_cast<InstallerHostRunDesktopWindowFunction>(
      moduleEntry(module, INSTALLER_HOST_DESKTOP_ENTRY_SYMBOL, why));
  // An empty optional keeps a failed load apart from every exit status the window can return.
  if (run == nullptr) return std::nullopt;
  // A local passed by pointer: it lives only until run returns.
  const InstallerHostWindowRun handedOver = host::windowRunOf(hooks);
  return run(bundle.c_str(), display.platform.c_str(), &handedOver);
}

}  // namespace installer_host
