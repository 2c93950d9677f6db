// installer-host --check-service's report: what a connection to the service's endpoint showed,
// and what the service answered to the probe when one was sent; in lines for the administrator,
// with a warning for a certificate that ends within 30 days, or as one JSON object for a script.
// Every text the server chose (its certificates' names, its reply) is shown with its controls
// made visible, and escaped in the JSON: none reaches the terminal raw.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/http_curl.h"

namespace backends {

// What the service answered to the probe's verification request.
struct ProbeAnswer {
  std::string login{};  // the probe's login, which no member can have
  // The reply's text as it came, whatever its HTTP status; empty when the exchange failed,
  // nothing when the text is not UTF-8.
  std::optional<std::string> reply{};
  std::string verdict{};  // what the pane's status line would show ("" for a grant)
  // The exchange's account, as the administrator's log has it (its HTTP status among it).
  std::vector<std::string> exchange{};
  std::chrono::microseconds taken{};
};

// The probe of a check: not asked for, asked for but not sent (the endpoint cannot be used), or
// its answer.
struct ProbeResult {
  bool asked = false;
  std::optional<ProbeAnswer> answer{};
};

// The report of the check of `url`, its certificates' remaining days counted from `now`. Its last
// line says whether the endpoint answered and is trusted, or why not.
std::string connectionCheckReport(std::string_view url,
                                  const CurlHttpTransport::ConnectionCheck& check,
                                  const ProbeResult& probe,
                                  std::chrono::system_clock::time_point now);

// The same as one JSON object, ASCII alone (every other character escaped), on lines of its own.
std::string connectionCheckJson(std::string_view url,
                                const CurlHttpTransport::ConnectionCheck& check,
                                const ProbeResult& probe,
                                std::chrono::system_clock::time_point now);

}  // namespace backends
