#include "programs/brelm-dev-service/auth_request_check.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "programs/brelm-dev-service/day_token.h"

namespace dev_service {
namespace {

using nlohmann::json;

struct Credentials {
  std::string login;
  std::string password;
};

AuthReply refusal(AuthVerdict verdict, int httpStatus, const char* message) {
  return {verdict, httpStatus, json{{"message", message}}.dump()};
}

// The client sends one object with exactly "login", "password" and "type"; anything else, a
// member given twice included, is a fault of the client that the service should show.
std::optional<Credentials> readCredentials(const std::string& body) {
  // The parser keeps one value for a repeated name, so the finished document cannot show the
  // repeat: "login" twice plus the other two still has size 3.
  std::set<std::string> topLevelKeys;
  bool duplicateKey = false;
  const json::parser_callback_t noteKeys = [&](int depth, json::parse_event_t event, json& parsed) {
    // Depth 1 is the outermost object; names inside nested values are not compared.
    if (event == json::parse_event_t::key && depth == 1 &&
        !topLevelKeys.insert(parsed.get<std::string>()).second) {
      duplicateKey = true;
    }
    // Returning false would drop the member from the document.
    return true;
  };
  // Without exceptions, bad syntax, trailing text or invalid UTF-8 gives a discarded value.
  const json document = json::parse(body, noteKeys, /*allow_exceptions=*/false);
  if (document.is_discarded() || duplicateKey || !document.is_object() || document.size() != 3) {
    return std::nullopt;
  }
  const auto login = document.find("login");
  const auto password = document.find("password");
  const auto type = document.find("type");
  // Three members, each found by name, leave no room for an extra one. A type that is not a string
  // compares unequal.
  if (login == document.end() || !login->is_string() || password == document.end() ||
      !password->is_string() || type == document.end() || *type != "printers") {
    return std::nullopt;
  }
  return Credentials{login->get<std::string>(), password->get<std::string>()};
}

}  // namespace

AuthReply checkAuthRequest(const AuthRequest& request, const AccountStore& accounts,
                           const std::vector<int>& daysOfMonth, std::int64_t tokenMultiplier) {
  if (request.method != "POST" || request.path != "/drivers/auth") {
    return refusal(AuthVerdict::notFound, 404, "Not found");
  }
  if (std::none_of(daysOfMonth.begin(), daysOfMonth.end(),
                   [&](int day) { return request.token == expectedToken(day, tokenMultiplier); })) {
    return refusal(AuthVerdict::invalidToken, 400, "Invalid token");
  }
  if (request.contentType != "application/json") {
    return refusal(AuthVerdict::wrongContentType, 400, "Content-Type must be application/json");
  }
  const auto credentials = readCredentials(request.body);
  if (!credentials) {
    return refusal(AuthVerdict::malformedRequest, 400, "Malformed request");
  }
  if (!accounts.verify(credentials->login, credentials->password)) {
    return refusal(AuthVerdict::invalidCredentials, 401, "Invalid login or password");
  }
  return {AuthVerdict::granted, 200, json{{"access", true}}.dump()};
}

const char* verdictName(AuthVerdict verdict) {
  switch (verdict) {
    case AuthVerdict::granted:
      return "granted";
    case AuthVerdict::invalidToken:
      return "invalid token";
    case AuthVerdict::wrongContentType:
      return "wrong content type";
    case AuthVerdict::malformedRequest:
      return "malformed request";
    case AuthVerdict::invalidCredentials:
      return "invalid login or password";
    case AuthVerdict::notFound:
      return "not found";
  }
  // Reached for a value that is no enumerator.
  return "unknown";
}

}  // namespace dev_service
