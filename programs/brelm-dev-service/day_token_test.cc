/*
 * Pins the token to exact decimal text, wrapped products included, and checks the day of the month
 * against the C library's own local conversion.
 */
#include "programs/brelm-dev-service/day_token.h"

#include <gtest/gtest.h>

#include <limits>

namespace dev_service {
namespace {

TEST(DevServiceDayToken, IsTheDayTimesTheMultiplierWrappingLikeTheClient) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    int day;
    std::int64_t multiplier;
    const char* token;
  };
  // Twice kMax is 2^64 - 2, whose 64 bits read as signed give -2. Twice kMin is a multiple of 2^64
  // and leaves 0, while 31, being odd, keeps just the top bit, which is kMin again.
  const Case cases[] = {
      {1, 7919, "7919"},  // the first of the month gives the multiplier itself
      {31, 7919, "245489"},
      {3, -5, "-15"},
      {12, 0, "0"},
      {2, kMax, "-2"},  // wraps past the largest value
      {1, kMin, "-9223372036854775808"},
      {2, kMin, "0"},
      {31, kMin, "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expectedToken(c.day, c.multiplier), c.token) << c.day << " x " << c.multiplier;
  }
}

TEST(DevServiceDayToken, DayOfMonthIsTakenInLocalTime) {
  const std::time_t moment = 1700000000;
  std::tm local{};
  ASSERT_NE(localtime_r(&moment, &local), nullptr);
  EXPECT_EQ(localDayOfMonth(moment), local.tm_mday);
}

}  // namespace
}  // namespace dev_service
