#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "testing/fakes/scoped_time_zone.h"
#include "verification/exchange.h"

namespace verification {
namespace {

using std::chrono::sys_days;
using namespace std::chrono_literals;
using std::chrono::February;
using std::chrono::March;

// Runs each test in a time zone of its own, two hours east of UTC with no daylight saving, so
// that the local day and the UTC day differ for two hours before each UTC midnight.
class TokenInLocalTime : public ::testing::Test {
 protected:
  fakes::ScopedTimeZone zone_{"XST-2"};

 private:
};

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST_F(TokenInLocalTime, ChangesAtLocalMidnightNotAtUtcMidnight) {
  const auto localMidnight = sys_days{2024y / March / 14d} + 22h;  // 00:00 on the 15th locally
  EXPECT_EQ(tokenFor(localMidnight - 1s, 7919), 14 * 7919);
  EXPECT_EQ(tokenFor(localMidnight, 7919), 15 * 7919);
  EXPECT_EQ(tokenFor(sys_days{2024y / March / 15d} - 1s, 7919), 15 * 7919);  // 23:59:59 UTC
}

TEST_F(TokenInLocalTime, IsTheDayTimesTheMultiplierWrappingAtTheEdgesOfSixtyFourBits) {
  struct Case {
    std::chrono::system_clock::time_point moment;
    std::int64_t multiplier;
    std::int64_t token;
  };
  const auto firstOfMarch = sys_days{2024y / February / 29d} + 22h;  // local March 1st, 00:00
  const auto second = sys_days{2024y / March / 2d} + 12h;
  const auto sixteenth = sys_days{2024y / March / 16d} + 12h;
  const auto thirtyFirst = sys_days{2024y / March / 31d} + 12h;
  const Case cases[] = {
      {firstOfMarch, 7919, 7919},  // the first of the month gives the multiplier itself
      {firstOfMarch, -7919, -7919},
      {firstOfMarch, 0, 0},
      {firstOfMarch, kMax, kMax},
      {firstOfMarch, kMin, kMin},
      {thirtyFirst, 7919, 31 * 7919},
      {thirtyFirst, -3, -93},
      {second, kMax, -2},  // 2 * (2^63 - 1) wraps to 2^64 - 2
      {second, kMin, 0},   // 2 * -2^63 wraps to 0
      {thirtyFirst, kMin, kMin},
      {sixteenth, std::int64_t{1} << 59, kMin},  // 16 * 2^59 is 2^63, one beyond the largest
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tokenFor(c.moment, c.multiplier), c.token) << "multiplier " << c.multiplier;
  }
}

}  // namespace
}  // namespace verification
