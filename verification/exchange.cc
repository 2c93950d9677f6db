// The request to the service and the whole exchange.
#include "verification/exchange.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "support/utf8.h"

namespace verification {

std::optional<std::string> getDataFrom(const ExchangeServices& services, std::string_view url,
                                       std::string_view body) {
  // The day is read now, for this request only: a pane left open over midnight must send the
  // new day's token.
  const std::int64_t token = tokenFor(services.clock.now(), services.tokenMultiplier);

  platform::HttpRequest request;
  request.method = "POST";
  request.url = std::string(url);
  request.headers = {
      {"token", std::to_string(token)},
      {"Content-Length", std::to_string(body.size())},
      {"Content-Type", "application/json"},
  };
  request.body = std::string(body);

  std::optional<std::string> reply;
  try {
    reply = services.transport.send(request);
  } catch (const std::exception&) {
    // A transport that throws has failed like one that returns nothing.
  }
  if (!reply) {
    return std::string{};
  }
  if (!support::isValidUtf8(*reply)) {
    return std::nullopt;
  }
  return reply;
}

VerificationVerdict verifyLogin(const ExchangeServices& services, std::string_view url,
                                std::string_view login, std::string_view password) {
  return verdictForReply(getDataFrom(services, url, bodyForLogin(login, password)));
}

}  // namespace verification
