#include "programs/installer-host/desktop_window_loader.h"

#include <dlfcn.h>

#include "host/desktop/desktop_module.h"

namespace installer_host {

std::optional<int> runDesktopWindow(const std::filesystem::path& module,
                                    const std::filesystem::path& bundle,
                                    const host::desktop::DisplayChoice& display, int logDescriptor,
                                    std::string& why) {
  // Never closed: Qt's libraries do not take being unloaded, and the process ends soon after.
  void* const handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    why = error != nullptr ? error : "cannot load " + module.string();
    return std::nullopt;
  }
  const auto run = reinterpret_cast<InstallerHostRunDesktopWindowFunction>(
      ::dlsym(handle, INSTALLER_HOST_DESKTOP_ENTRY_SYMBOL));
  if (run == nullptr) {
    why = module.string() + " has no " INSTALLER_HOST_DESKTOP_ENTRY_SYMBOL;
    return std::nullopt;
  }
  return run(bundle.c_str(), display.platform.c_str(), logDescriptor);
}

}  // namespace installer_host
