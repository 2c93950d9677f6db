// The verification exchange with the member service: one HTTPS POST and the verdict drawn from
// its reply. Each operation stands alone and holds no state between calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/http_transport.h"
#include "verification/verification_verdict.h"

namespace verification {

// The platform services and the built-in factor an exchange runs with.
struct ExchangeServices {
  platform::HttpTransport& transport;
  const platform::Clock& clock;
  std::int64_t tokenMultiplier;
};

// The request body: {"login":…,"password":…,"type":"printers"}, compact, UTF-8.
std::string bodyForLogin(std::string_view login, std::string_view password);

// The "token" header's value for that moment: the day of the month in the local time zone times
// the multiplier, in signed 64-bit arithmetic that wraps rather than overflows.
std::int64_t tokenFor(std::chrono::system_clock::time_point moment, std::int64_t multiplier);

// Sends the body to the URL as a POST with the headers "token", "Content-Length" and
// "Content-Type", in that order, and returns the reply text whatever the HTTP status: the empty
// text when the transport failed (or threw), nothing when the reply is not valid UTF-8. The day
// in the token is read from the clock on each call.
std::optional<std::string> getDataFrom(const ExchangeServices& services, std::string_view url,
                                       std::string_view body);

// What a reply text (or its absence) means. Any text at all, however malformed, deep or large,
// ends in a verdict: nothing is thrown and nothing is logged.
VerificationVerdict verdictForReply(const std::optional<std::string>& reply);

// The whole exchange.
VerificationVerdict verifyLogin(const ExchangeServices& services, std::string_view url,
                                std::string_view login, std::string_view password);

}  // namespace verification
