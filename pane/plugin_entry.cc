// The bundle's entry points: creates the pane on the platform's real services, and checks the
// service it speaks to.

#include <dlfcn.h>

#include <chrono>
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
#include "verification/exchange.h"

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

// The probe's login: the pane refuses a login with "@" as it is typed, so no member's can be this,
// and the service's answer to it tells only of the request itself (the token and its day).
constexpr std::string_view kProbeLogin = "installer-host-check@invalid";

// One verification request as the pane sends it, on a transport of its own that tells the
// exchange's account to the answer rather than to a log. Nothing of it is kept or stored.
backends::ProbeAnswer probeAnswer(const std::string& url) {
  backends::ProbeAnswer answer{.login = std::string(kProbeLogin)};
  auto options = transportOptions();
  options.log = [&answer](std::string_view line) { answer.exchange.emplace_back(line); };
  backends::LoadedHttpTransport transport(transportModule(), std::move(options));
  const backends::SystemClock clock;
  const verification::ExchangeServices services{transport, clock, build_settings::tokenMultiplier};
  const auto started = std::chrono::steady_clock::now();
  answer.reply = verification::getDataFrom(
      services, url, verification::bodyForLogin(kProbeLogin, "not a member's password"));
  answer.taken = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  answer.verdict = verification::verdictForReply(answer.reply).statusText;
  return answer;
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

extern "C" __attribute__((visibility("default"))) int InstallerPluginCheckService(
    unsigned options) {
  static_assert(
      std::is_same_v<decltype(&InstallerPluginCheckService), InstallerPluginCheckServiceFunction>);
  try {
    backends::ServiceCheckRequest request{
        .url = std::string(build_settings::authEndpointUrl),
        .json = (options & INSTALLER_PLUGIN_CHECK_AS_JSON) != 0,
    };
    if ((options & INSTALLER_PLUGIN_CHECK_WITH_PROBE) != 0) {
      request.probe = [&request] { return probeAnswer(request.url); };
    }
    backends::LoadedHttpTransport transport(transportModule(), transportOptions());
    std::string report;
    const int status = transport.checkService(request, report);
    std::cout << report << std::flush;
    return status;
  } catch (const std::exception& failure) {
    std::cerr << "installer-host: the service check failed: " << failure.what() << '\n';
    return 1;
  }
}
