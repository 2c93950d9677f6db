// The bundle's entry point: creates the pane on the platform's real services.

#include <dlfcn.h>

#include <deque>
#include <filesystem>

#include "backends/clock_system.h"
#include "backends/http_curl_module.h"
#include "backends/loaded_http_transport.h"
#include "backends/process_posix_spawn.h"
#include "build_settings/build_settings.h"
#include "host/contract/plugin_abi.h"
#include "pane/my_installer_pane.h"

namespace {

// The transport's module, beside this library in the bundle; it is loaded only when the pane
// first needs the transport, so that a start that sends nothing never loads libcurl.
std::filesystem::path transportModule() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&transportModule), &info) == 0 ||
      info.dli_fname == nullptr) {
    return {};  // the transport then fails, as a missing module does
  }
  return std::filesystem::path(info.dli_fname).parent_path() / BACKENDS_CURL_TRANSPORT_MODULE;
}

// One transport for each pane created, kept for the life of the process: the pane refers to its
// services, and the host deletes the pane alone. Each waits through its own host's hook.
backends::LoadedHttpTransport& transportFor(host::PaneHost& host) {
  static std::deque<backends::LoadedHttpTransport> transports;
  return transports.emplace_back(transportModule(),
                                 backends::CurlHttpTransport::Options{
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
