// The "token" header the client sends: the local day of the month times the multiplier both
// sides are built with, in signed 64-bit arithmetic that wraps like the client's.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace dev_service {

// The days of the month (1 to 31) that are current somewhere on Earth at that moment, from
// UTC-12 to UTC+14: two or three of them, in calendar order. A client sends its own local day, so
// the service takes the token of each.
std::vector<int> daysOfMonthCurrentSomewhere(std::time_t moment);

// The header's text for that day: decimal, a minus sign only before a negative number.
std::string expectedToken(int dayOfMonth, std::int64_t multiplier);

}  // namespace dev_service
