/*
 * Runs the service as a child process and takes the port from the first line it prints.
 * Construction ends with either port_ set or failure_ filled in, so a test checks listening()
 * before using the service.
 */
#include "testing/dev_service.h"

#include <signal.h>

#include <regex>
#include <string_view>
#include <vector>

#include "build_settings/build_settings.h"

namespace testing_support {

int endpointPort() {
  static const std::regex port(R"(^https://[^/:]+:([0-9]+)/)");
  std::match_results<std::string_view::const_iterator> match;
  const auto url = build_settings::authEndpointUrl;
  return std::regex_search(url.begin(), url.end(), match, port) ? std::stoi(match[1].str()) : 443;
}

std::int64_t builtTokenMultiplier() { return build_settings::tokenMultiplier; }

DevService::DevService(int port)
    : DevService(port, DEV_PKI_DIR "/server.pem", DEV_PKI_DIR "/server.key") {}

DevService::DevService(int port, const std::string& certificateFile, const std::string& keyFile,
                       std::optional<std::int64_t> tokenMultiplier)
    : process_(std::vector<std::string>{
          DEV_SERVICE_PROGRAM, "--port", std::to_string(port), "--cert", certificateFile, "--key",
          keyFile, "--accounts", DEMO_ACCOUNTS_FILE, "--token-multiplier",
          std::to_string(tokenMultiplier.value_or(build_settings::tokenMultiplier))}) {
  const auto line = process_.readLine();
  static const std::regex listening(R"(listening on https://[^:]+:([0-9]+)/)");
  std::smatch match;
  if (line && std::regex_search(*line, match, listening)) {
    // Read back from the service rather than copied from `port`, which may be 0.
    port_ = std::stoi(match[1].str());
    return;
  }
  // The process has to be collected before errorOutput will read what it wrote.
  process_.signal(SIGTERM);
  process_.waitForExit();
  failure_ = "brelm-dev-service did not start on port " + std::to_string(port) +
             (port == endpointPort() ? " (the build setting testEndpointPort)" : "") + ": " +
             line.value_or("(nothing)") + " " + process_.errorOutput();
}

DevService::~DevService() {
  // Does nothing more after a failed start that was already collected; a service that outlasts the
  // wait is killed by process_'s destructor.
  process_.signal(SIGTERM);
  process_.waitForExit();
}

}  // namespace testing_support
