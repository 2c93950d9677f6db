/*
 * Compares decimalText with exact texts for zero padding, negative values, no decimals and both
 * ends of the 64-bit range.
 */
#include "support/decimal_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace support {
namespace {

TEST(DecimalText, WritesEveryDigitAfterAFullStop) {
  struct Case {
    std::int64_t value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {1081917, 3, "1081.917"},
      {0, 3, "0.000"},
      {5, 3, "0.005"},
      {1000, 3, "1.000"},
      {-5, 2, "-0.05"},
      {-1234, 2, "-12.34"},
      {42, 0, "42"},
      {0, 0, "0"},
      {std::numeric_limits<std::int64_t>::max(), 3, "9223372036854775.807"},
      {std::numeric_limits<std::int64_t>::min(), 3, "-9223372036854775.808"},
  };
  for (const auto& c : cases) {
    // The value and its decimals are printed on failure, since the rows share this one line.
    EXPECT_EQ(decimalText(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
  }
}

}  // namespace
}  // namespace support
