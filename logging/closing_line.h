// The last line a program's logs get when a quit signal ends it (SIGTERM at logout, SIGINT,
// SIGHUP, SIGQUIT): "<time stamp> <program> ends by signal SIGTERM".
//
// The handler writes that line to each log, then ends the process as the signal's default action
// would. A part of the program that takes the signals over for a while (a window closing itself
// first) puts this handler back, rather than the default action, before it raises the signal
// again.
#pragma once

#include <span>
#include <string_view>

namespace logging {

// Takes over the quit signals for the program `program` writing to the open `descriptors` (the
// first four), which must stay open until the process ends. A later call replaces the earlier.
void leaveClosingLineOnQuitSignals(std::string_view program, std::span<const int> descriptors);

}  // namespace logging
