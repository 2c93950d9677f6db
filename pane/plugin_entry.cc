// The bundle's entry points: creates the pane on the platform's real services, and checks the
// service it speaks to.

#include <chrono>
#include <deque>
#include <iostream>
#include <type_traits>

#include "backends/clock_system.h"
#include "backends/connection_check_report.h"
#include "backends/http_curl.h"
#include "backends/process_posix_spawn.h"
#include "build_settings/build_settings.h"
#include "host/contract/plugin_abi.h"
#include "pane/my_installer_pane.h"

namespace {

// The exchange's rules, the same for the pane's exchange and for the check of its service.
backends::CurlHttpTransport::Options transportOptions() {
  return {.caPem = std::string(build_settings::authCaPem)};
}

// One transport for each pane created, kept for the life of the process: the pane refers to its
// services, and the host deletes the pane alone. Each waits through its own host's hook and tells
// its own host's log.
backends::CurlHttpTransport& transportFor(host::PaneHost& host) {
  static std::deque<backends::CurlHttpTransport> transports;
  auto options = transportOptions();
  options.whileBlocked = [&host] { return host.whileBlocked(); };
  options.log = [&host](std::string_view line) { host.log(line); };
  return transports.emplace_back(std::move(options));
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
    const std::string url(build_settings::authEndpointUrl);
    backends::CurlHttpTransport transport(transportOptions());
    const auto check = transport.checkConnection(url);
    std::cout << backends::connectionCheckReport(url, check, std::chrono::system_clock::now())
              << std::flush;
    return check.trusted ? 0 : 1;
  } catch (const std::exception& failure) {
    std::cerr << "installer-host: the service check failed: " << failure.what() << '\n';
    return 1;
  }
}
