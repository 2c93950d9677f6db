// The bundle's entry points: creates the pane on the platform's real services, and checks the
// service it speaks to.

#include <dlfcn.h>

#include <deque>
#include <filesystem>
#include <iostream>
#include <string>
#include <type_traits>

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

// The exchange's rules, the same for the pane's exchange and for the check of its service.
backends::CurlHttpTransport::Options transportOptions() {
  return {.caPem = std::string(build_settings::authCaPem)};
}

// One transport for each pane created, kept for the life of the process: the pane refers to its
// services, and the host deletes the pane alone. Each waits through its own host's hook and tells
// its own host's log.
backends::LoadedHttpTransport& transportFor(host::PaneHost& host) {
  static std::deque<backends::LoadedHttpTransport> transports;
  auto options = transportOptions();
  options.whileBlocked = [&host] { return host.whileBlocked(); };
  options.log = [&host](std::string_view line) { host.log(line); };
  return transports.emplace_back(transportModule(), std::move(options));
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

extern "C" __attribute__((visibility("default"))) int InstallerPluginCheckService() {
  static_assert(
      std::is_same_v<decltype(&InstallerPluginCheckService), InstallerPluginCheckServiceFunction>);
  try {
    backends::LoadedHttpTransport transport(transportModule(), transportOptions());
    std::string report;
    const int status = transport.checkService(std::string(build_settings::authEndpointUrl), report);
    std::cout << report << std::flush;
    return status;
  } catch (const std::exception& failure) {
    std::cerr << "installer-host: the service check failed: " << failure.what() << '\n';
    return 1;
  }
}
