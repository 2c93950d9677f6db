// Loads a pane bundle into the host: its shared library, its pane and its view.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "host/app/view_loader.h"
#include "host/contract/bundle.h"
#include "host/contract/installer_pane.h"

namespace host {

class PluginLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LoadedPlugin {
  std::filesystem::path bundlePath;
  std::unique_ptr<InstallerPane> pane;
  // Declared after the pane so that the view, whose controls call into the pane, goes first.
  LoadedView view;
};

// Opens the bundle's library (it stays loaded for the life of the process), creates its pane for
// the host, builds the view from the bundle's view description and connects it to the pane.
// Throws PluginLoadError or ViewLoadError saying what is wrong.
LoadedPlugin loadPlugin(const std::filesystem::path& bundlePath, PaneHost& host);

// What installer-host --check-service is asked for beyond the connection.
struct ServiceCheckOptions {
  bool json = false;   // the report as one JSON object
  bool probe = false;  // one verification request with a login no member can have
};

// Runs the bundle's check of the service its pane speaks to (plugin_abi.h) with those options,
// which prints its report on standard output, and returns its status: 0 answered and trusted, 1
// not. Throws PluginLoadError when the bundle cannot be loaded or has no such check.
int checkPluginService(const std::filesystem::path& bundlePath, ServiceCheckOptions options);

}  // namespace host
