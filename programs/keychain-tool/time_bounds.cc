/*
 * Reads the two waiting limits from the environment and formats durations for messages. A variable
 * that is set goes through parsedBound, and the first bad one ends the reading with an error text
 * in place of the bounds.
 */
#include "programs/keychain-tool/time_bounds.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace keychain_tool {
namespace {

constexpr long long kLongestBoundMs = 3'600'000;

std::optional<std::chrono::milliseconds> parsedBound(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing text is refused, so "5s" fails although 5 was read; empty text fails through the
  // error code.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > kLongestBoundMs) return std::nullopt;
  return std::chrono::milliseconds(value);
}

}  // namespace

std::variant<TimeBounds, std::string> timeBoundsFromEnvironment() {
  TimeBounds bounds;
  for (const auto& [name, bound] : {std::pair{kCallBoundVariable, &bounds.call},
                                    std::pair{kAnswerBoundVariable, &bounds.answer}}) {
    const char* text = std::getenv(name);
    // An unset variable keeps the default, while one set to empty text is an error.
    if (text == nullptr) continue;
    const auto parsed = parsedBound(text);
    if (!parsed) {
      return std::string(name) + " must be a whole number of milliseconds from 1 to 3600000";
    }
    *bound = *parsed;
  }
  return bounds;
}

std::string describeDuration(std::chrono::milliseconds duration) {
  const long long ms = duration.count();
  if (ms < 1000) return std::to_string(ms) + " ms";
  std::string text = std::to_string(ms / 1000);
  if (const long long rest = ms % 1000; rest != 0) {
    // Adding 1000 keeps leading zeros: for 1050 ms the rest is 50, "1050" becomes "050", and the
    // result is "1.05 s".
    std::string fraction = std::to_string(rest + 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text + " s";
}

}  // namespace keychain_tool
