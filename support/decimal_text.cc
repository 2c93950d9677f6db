#include "support/decimal_text.h"

namespace support {

std::string decimalText(std::int64_t value, int decimals) {
  // The magnitude as an unsigned number, so that the lowest value has one too. Whole numbers
  // never follow the locale: only the fraction's separator does.
  const std::uint64_t magnitude = value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                            : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  const auto places = static_cast<std::size_t>(decimals > 0 ? decimals : 0);
  if (places > 0) {
    if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
    digits.insert(digits.size() - places, 1, '.');
  }
  return value < 0 ? '-' + digits : digits;
}

}  // namespace support
