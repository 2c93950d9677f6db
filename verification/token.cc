// The "token" header's number: the day of the month on the user's local calendar times the
// built-in factor.
#include <time.h>

#include <chrono>
#include <cstdint>
#include <ctime>

#include "verification/exchange.h"

namespace verification {
namespace {

int localDayOfMonth(std::chrono::system_clock::time_point moment) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
  std::tm local{};
  // localtime_r, unlike localtime, shares no buffer with other callers. It fails only for years
  // that do not fit an int, far beyond what a system_clock time point can hold; day 0 then makes
  // a token the service refuses instead of a crash.
  if (localtime_r(&seconds, &local) == nullptr) {
    return 0;
  }
  return local.tm_mday;
}

}  // namespace

std::int64_t tokenFor(std::chrono::system_clock::time_point moment, std::int64_t multiplier) {
  // Unsigned multiplication wraps by definition; converting back to signed is modular too, so a
  // factor near the 64-bit edges gives the wrapped product, never undefined behaviour.
  const auto day = static_cast<std::uint64_t>(localDayOfMonth(moment));
  return static_cast<std::int64_t>(day * static_cast<std::uint64_t>(multiplier));
}

}  // namespace verification
