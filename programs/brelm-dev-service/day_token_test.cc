#include "programs/brelm-dev-service/day_token.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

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

// Every day current somewhere from UTC-12 to UTC+14: a member in Sao Paulo or Los Angeles sends
// yesterday's day while it is already today in UTC, one in Kiribati tomorrow's.
TEST(DevServiceDayToken, TakesEveryDayCurrentSomewhereOnEarth) {
  struct Case {
    const char* utc;
    std::time_t moment;
    std::vector<int> days;
  };
  const Case cases[] = {
      {"2027-01-04 01:40", 1799026800, {3, 4}},  // the Americas still on the 3rd
      {"2027-01-04 09:59:59", 1799056799, {3, 4}},
      {"2027-01-04 10:00", 1799056800, {3, 4, 5}},  // UTC+14 reaches the 5th
      {"2027-01-04 11:30", 1799062200, {3, 4, 5}},
      {"2027-01-04 11:59:59", 1799063999, {3, 4, 5}},
      {"2027-01-04 12:00", 1799064000, {4, 5}},  // UTC-12 reaches the 4th
      {"2027-01-04 23:59:59", 1799107199, {4, 5}},
      {"2027-01-31 23:00", 1801436400, {31, 1}},  // across the end of a month
      {"2027-03-01 05:00", 1803877200, {28, 1}},  // February of 28 days
      {"2028-03-01 05:00", 1835499600, {29, 1}},  // and of 29
      {"2026-12-31 20:00", 1798747200, {31, 1}},  // across the end of a year
  };
  for (const auto& c : cases) {
    EXPECT_EQ(daysOfMonthCurrentSomewhere(c.moment), c.days) << c.utc;
  }
}

}  // namespace
}  // namespace dev_service
