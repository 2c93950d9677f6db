#include "host/app/plugin_loader.h"

#include <dlfcn.h>

#include "host/contract/plugin_abi.h"

namespace host {

LoadedPlugin loadPlugin(const std::filesystem::path& bundlePath, PaneHost& host) {
  const auto bundle = Bundle::atPath(bundlePath);
  if (!bundle) {
    throw PluginLoadError(bundlePath.string() +
                          " is not a pane bundle (no valid Contents/Info.json)");
  }
  const auto library = bundle->executablePath();
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr)
    throw PluginLoadError("cannot load " + library.string() + ": " + dlerror());
  const auto create = reinterpret_cast<InstallerPluginCreatePaneFunction>(
      dlsym(handle, INSTALLER_PLUGIN_CREATE_PANE_SYMBOL));
  if (create == nullptr) {
    throw PluginLoadError(library.string() + " exports no " INSTALLER_PLUGIN_CREATE_PANE_SYMBOL);
  }
  std::unique_ptr<InstallerPane> pane(create(&host));
  if (!pane) throw PluginLoadError(library.string() + " could not create its pane");
  auto view = loadViewFile(bundle->mainViewPath(), *pane);
  return LoadedPlugin{bundle->bundlePath(), std::move(pane), std::move(view)};
}

}  // namespace host
