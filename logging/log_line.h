// The one format of every line of this product's logs, whatever the process's locale:
// "2026-12-19T02:54:29.123Z text", the time in UTC, the text on one line of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace logging {

// "2026-12-19T02:54:29.123Z" and the space after it.
inline constexpr std::size_t kTimeStampLength = 25;

// Writes the stamp of the moment `millisecondsSinceEpoch` into `out`. Only arithmetic on the
// given digits: safe in a signal handler, and no locale can change a digit or a separator.
void formatTimeStamp(std::int64_t millisecondsSinceEpoch, char (&out)[kTimeStampLength]);

// The stamp, the text with its control characters shown as placeholders (so that a text from a
// server can neither break the line nor pass for another), and a line feed.
std::string logLine(std::string_view text, std::chrono::system_clock::time_point when);

}  // namespace logging
