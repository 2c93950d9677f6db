#include "programs/brelm-dev-service/day_token.h"

#include <stdexcept>

namespace dev_service {

std::vector<int> daysOfMonthCurrentSomewhere(std::time_t moment) {
  // The zones furthest behind and ahead of UTC. A span of 26 hours holds three dates only when
  // UTC's own is the middle one, so these three moments name every date current somewhere.
  constexpr std::time_t kHour = 60 * 60;
  std::vector<int> days;
  for (const std::time_t offset : {-12 * kHour, std::time_t{0}, 14 * kHour}) {
    const std::time_t there = moment + offset;
    std::tm date{};
    if (gmtime_r(&there, &date) == nullptr) {
      throw std::runtime_error("the date cannot be computed");
    }
    if (days.empty() || days.back() != date.tm_mday) days.push_back(date.tm_mday);
  }
  return days;
}

std::string expectedToken(int dayOfMonth, std::int64_t multiplier) {
  // Unsigned multiplication wraps where signed overflow would be undefined; the conversion back
  // gives the two's-complement product the client sends.
  const auto product = static_cast<std::int64_t>(static_cast<std::uint64_t>(dayOfMonth) *
                                                 static_cast<std::uint64_t>(multiplier));
  return std::to_string(product);
}

}  // namespace dev_service
