#include "programs/brelm-print-agent/session_log.h"

#include <cstdio>
#include <ctime>

namespace brelm_print_agent {

void SessionLog::line(std::string_view text) {
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%F %T", &local);
  std::fprintf(stderr, "%s brelm-print-agent: %.*s\n", stamp, static_cast<int>(text.size()),
               text.data());
  std::fflush(stderr);
}

}  // namespace brelm_print_agent
