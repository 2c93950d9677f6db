#include "programs/brelm-print-agent/session_log.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "logging/log_line.h"

namespace brelm_print_agent {

SessionLog::SessionLog() {
  try {
    userLog_.emplace(logging::UserLog::open("brelm-print-agent"));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "brelm-print-agent: the log is not kept: %s\n", failure.what());
  }
}

void SessionLog::line(std::string_view text) {
  const std::string line = logging::logLine(text, std::chrono::system_clock::now());
  std::fprintf(stderr, "brelm-print-agent: %s", line.c_str());
  std::fflush(stderr);
  if (userLog_) userLog_->append(line);
}

}  // namespace brelm_print_agent
