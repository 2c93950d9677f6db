// installer-host --check-service's report: what a connection to the service's endpoint showed,
// in lines for the administrator, with a warning for a certificate that ends within 30 days.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "backends/http_curl.h"

namespace backends {

// The report of the check of `url`, its certificates' remaining days counted from `now`. Its last
// line says whether the endpoint answered and is trusted, or why not.
std::string connectionCheckReport(std::string_view url,
                                  const CurlHttpTransport::ConnectionCheck& check,
                                  std::chrono::system_clock::time_point now);

}  // namespace backends
