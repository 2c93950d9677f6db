/*
 * Looks up the module's entry function and runs the window through it, returning its status.
 */
#include "programs/installer-host/terminal_window_loader.h"

#include "host/terminal/terminal_module.h"
#include "programs/installer-host/module_entry.h"

namespace installer_host {

std::optional<int> runTerminalWindow(const std::filesystem::path& module,
                                     const std::filesystem::path& bundle,
                                     host::WindowRunHooks& hooks, std::string& why) {
  const auto run = reinterpret_cast<InstallerHostRunTerminalWindowFunction>(
      moduleEntry(module, INSTALLER_HOST_TERMINAL_ENTRY_SYMBOL, why));
  // moduleEntry was given `why` to fill, so the caller gets the reason with the empty result.
  if (run == nullptr) return std::nullopt;
  // A named local, because the entry function takes its address and needs it alive throughout the
  // run.
  const InstallerHostWindowRun handedOver = host::windowRunOf(hooks);
  return run(bundle.c_str(), &handedOver);
}

}  // namespace installer_host
