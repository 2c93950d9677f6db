#include "logging/log_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "testing/eight_bit_locale.h"

namespace logging {
namespace {

std::string stampOf(std::int64_t milliseconds) {
  char stamp[kTimeStampLength];
  formatTimeStamp(milliseconds, stamp);
  return std::string(stamp, kTimeStampLength);
}

// Every field at its edges: the epoch, the last millisecond before it, a leap day, the ends of a
// day and of a year, and a century that is not a leap year.
TEST(LogTimeStamp, WritesEachMomentInUtcToTheMillisecond) {
  struct Case {
    std::int64_t milliseconds;
    const char* stamp;
  };
  const Case cases[] = {
      {0, "1970-01-01T00:00:00.000Z "},
      {-1, "1969-12-31T23:59:59.999Z "},
      {1797648869123, "2026-12-19T02:54:29.123Z "},
      {946684799999, "1999-12-31T23:59:59.999Z "},
      {951782400000, "2000-02-29T00:00:00.000Z "},
      {1709164800001, "2024-02-29T00:00:00.001Z "},
      {4107542400000, "2100-03-01T00:00:00.000Z "},
      {253402300799999, "9999-12-31T23:59:59.999Z "},
  };
  for (const auto& c : cases) EXPECT_EQ(stampOf(c.milliseconds), c.stamp) << c.milliseconds;
}

// The line of a server's text stays one line, with the characters that would break it or turn
// it around shown as placeholders; the same under a Turkish locale in force, as a toolkit sets
// the user's.
TEST(LogLine, IsOneLineInOneFormatWhateverTheLocale) {
  const auto moment =
      std::chrono::system_clock::time_point(std::chrono::milliseconds(1797648869123));
  const std::string text = "CN=a\nforged\u2028line \u202Egnp.exe\u2069 1081.917 ms";
  const std::string expected =
      "2026-12-19T02:54:29.123Z CN=a\u240Aforged\uFFFDline \uFFFDgnp.exe\uFFFD 1081.917 ms\n";
  EXPECT_EQ(logLine(text, moment), expected);
  const testing_support::TurkishEightBitLocale turkish;
  EXPECT_EQ(logLine(text, moment), expected);
}

}  // namespace
}  // namespace logging
