// The bundle's entry point: creates the pane on the platform's real services.

#include "backends/clock_system.h"
#include "backends/http_curl.h"
#include "backends/process_posix_spawn.h"
#include "build_settings/build_settings.h"
#include "host/contract/plugin_abi.h"
#include "pane/my_installer_pane.h"

namespace {

backends::CurlHttpTransport& transport() {
  static backends::CurlHttpTransport instance({.caPem = std::string(build_settings::authCaPem)});
  return instance;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) host::InstallerPane* InstallerPluginCreatePane(
    host::PaneHost* host) {
  static const backends::SystemClock clock;
  static backends::PosixSpawnLauncher launcher;
  if (host == nullptr) return nullptr;
  try {
    return new pane::MyInstallerPane(*host, {transport(), clock, launcher});
  } catch (...) {
    return nullptr;  // nothing may cross into the host
  }
}
