// The bundle's entry point: creates the pane on the platform's real services.

#include <deque>

#include "backends/clock_system.h"
#include "backends/http_curl.h"
#include "backends/process_posix_spawn.h"
#include "build_settings/build_settings.h"
#include "host/contract/plugin_abi.h"
#include "pane/my_installer_pane.h"

namespace {

// One transport for each pane created, kept for the life of the process: the pane refers to its
// services, and the host deletes the pane alone. Each waits through its own host's hook.
backends::CurlHttpTransport& transportFor(host::PaneHost& host) {
  static std::deque<backends::CurlHttpTransport> transports;
  return transports.emplace_back(backends::CurlHttpTransport::Options{
      .caPem = std::string(build_settings::authCaPem),
      .whileBlocked = [&host] { return host.whileBlocked(); }});
}

}  // namespace

extern "C" __attribute__((visibility("default"))) host::InstallerPane* InstallerPluginCreatePane(
    host::PaneHost* host) {
  static const backends::SystemClock clock;
  static backends::PosixSpawnLauncher launcher;
  if (host == nullptr) return nullptr;
  try {
    return new pane::MyInstallerPane(*host, {transportFor(*host), clock, launcher});
  } catch (...) {
    return nullptr;  // nothing may cross into the host
  }
}
