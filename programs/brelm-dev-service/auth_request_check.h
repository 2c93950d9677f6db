// What the service answers to one request, decided from the request alone: no sockets, no clock,
// so that every refusal can be tested directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "programs/brelm-dev-service/account_store.h"

namespace dev_service {

struct AuthRequest {
  std::string method;
  std::string path;
  // Absent when the request does not carry the header exactly once.
  std::optional<std::string> token;
  std::optional<std::string> contentType;
  std::string body;
};

enum class AuthVerdict {
  granted,
  invalidToken,
  wrongContentType,
  malformedRequest,
  invalidCredentials,
  notFound,
};

struct AuthReply {
  AuthVerdict verdict;
  int httpStatus;
  std::string body;  // compact JSON
};

// The checks run in this order and the first that fails decides: the path and method, the token
// of one of `daysOfMonth` (every day current somewhere, daysOfMonthCurrentSomewhere), the
// Content-Type, the body's shape, and last the login and password, so that
// a request the client could never have sent costs no password hashing.
AuthReply checkAuthRequest(const AuthRequest& request, const AccountStore& accounts,
                           const std::vector<int>& daysOfMonth, std::int64_t tokenMultiplier);

// A short name for the access log, which must never show anything the request carried.
const char* verdictName(AuthVerdict verdict);

}  // namespace dev_service
