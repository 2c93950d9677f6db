#include "programs/brelm-dev-service/day_token.h"

#include <stdexcept>

namespace dev_service {

int localDayOfMonth(std::time_t moment) {
  std::tm local{};
  if (localtime_r(&moment, &local) == nullptr) {
    throw std::runtime_error("the local time cannot be computed");
  }
  return local.tm_mday;
}

std::string expectedToken(int dayOfMonth, std::int64_t multiplier) {
  // Unsigned multiplication wraps where signed overflow would be undefined; the conversion back
  // gives the two's-complement product the client sends.
  const auto product = static_cast<std::int64_t>(static_cast<std::uint64_t>(dayOfMonth) *
                                                 static_cast<std::uint64_t>(multiplier));
  return std::to_string(product);
}

}  // namespace dev_service
