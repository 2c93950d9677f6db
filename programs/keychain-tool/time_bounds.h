// How long the tool waits for the keychain: for each call, and for a person to answer a question
// the keychain asks (an unlock, an access or a delete confirmation). Both can be shortened for
// tests through the environment; neither ever carries a secret.
#pragma once

#include <chrono>
#include <string>
#include <variant>

namespace keychain_tool {

struct TimeBounds {
  std::chrono::milliseconds call{10'000};
  // Long enough to type a password.
  std::chrono::milliseconds answer{120'000};
};

inline constexpr const char* kCallBoundVariable = "KEYCHAIN_TOOL_CALL_TIMEOUT_MS";
inline constexpr const char* kAnswerBoundVariable = "KEYCHAIN_TOOL_ANSWER_TIMEOUT_MS";

// The bounds, each from its variable when it is set (a whole number of milliseconds, 1 to
// 3,600,000); the message of a usage error when a variable holds anything else.
std::variant<TimeBounds, std::string> timeBoundsFromEnvironment();

// "10 s", "1.5 s", "250 ms".
std::string describeDuration(std::chrono::milliseconds duration);

}  // namespace keychain_tool
