/*
 * Opens a pane bundle's library and calls one of two entry points in it: one creates the pane, to
 * which the view is then connected, the other checks the pane's service. Both ways go through
 * openBundle() first, and a library that does not load or lacks the symbol ends in a
 * PluginLoadError. No handle is closed, so the code a pane runs on stays loaded as long as the
 * pane can exist.
 */
#include "host/app/plugin_loader.h"

#include <dlfcn.h>

#include "host/contract/plugin_abi.h"

namespace host {

namespace {

struct OpenedBundle {
  Bundle bundle;
  std::filesystem::path library;
  void* handle;
};

// The bundle's manifest read and its library loaded, for the life of the process.
OpenedBundle openBundle(const std::filesystem::path& bundlePath) {
  auto bundle = Bundle::atPath(bundlePath);
  if (!bundle) {
    throw PluginLoadError(bundlePath.string() +
                          " is not a pane bundle (no valid Contents/Info.json)");
  }
  auto library = bundle->executablePath();
  // RTLD_NOW makes an unresolved function fail here, with a message, and not later at a call;
  // RTLD_LOCAL keeps this bundle's symbols from serving libraries loaded after it.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr)
    throw PluginLoadError("cannot load " + library.string() + ": " + dlerror());
  return {std::move(*bundle), std::move(library), handle};
}

}  // namespace

LoadedPlugin loadPlugin(const std::filesystem::path& bundlePath, PaneHost& host) {
  const auto [bundle, library, handle] = openBundle(bundlePath);
  const auto create = reinterpret_cast<InstallerPluginCreatePaneFunction>(
      dlsym(handle, INSTALLER_PLUGIN_CREATE_PANE_SYMBOL));
  if (create == nullptr) {
    throw PluginLoadError(library.string() + " exports no " INSTALLER_PLUGIN_CREATE_PANE_SYMBOL);
  }
  // Owned from here on, so the pane is destroyed if loading its view throws.
  std::unique_ptr<InstallerPane> pane(create(&host));
  if (!pane) throw PluginLoadError(library.string() + " could not create its pane");
  auto view = loadViewFile(bundle.mainViewPath(), *pane);
  return LoadedPlugin{bundle.bundlePath(), std::move(pane), std::move(view)};
}

int checkPluginService(const std::filesystem::path& bundlePath, ServiceCheckOptions options) {
  const auto [bundle, library, handle] = openBundle(bundlePath);
  const auto check = reinterpret_cast<InstallerPluginCheckServiceFunction>(
      dlsym(handle, INSTALLER_PLUGIN_CHECK_SERVICE_SYMBOL));
  if (check == nullptr) {
    throw PluginLoadError(library.string() + " has no check of its service (it exports no " +
                          INSTALLER_PLUGIN_CHECK_SERVICE_SYMBOL + ")");
  }
  return check((options.json ? INSTALLER_PLUGIN_CHECK_AS_JSON : 0u) |
               (options.probe ? INSTALLER_PLUGIN_CHECK_WITH_PROBE : 0u));
}

}  // namespace host
