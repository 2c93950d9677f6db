// The "token" header the client sends: the local day of the month times the multiplier both
// sides are built with, in signed 64-bit arithmetic that wraps like the client's.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace dev_service {

// 1 to 31, in the local time zone, like the client's calendar.
int localDayOfMonth(std::time_t moment);

// The header's text for that day: decimal, a minus sign only before a negative number.
std::string expectedToken(int dayOfMonth, std::int64_t multiplier);

}  // namespace dev_service
