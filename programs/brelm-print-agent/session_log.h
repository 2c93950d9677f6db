// The agent's log: each line in the member's per-user log of the agent (logging/user_log.h,
// always there, so that a member can send it when asked) and on standard error, which the
// session's journal keeps for a program the desktop starts.
#pragma once

#include <optional>

#include "logging/user_log.h"
#include "print_agent/agent_services.h"

namespace brelm_print_agent {

class SessionLog : public print_agent::AgentLog {
 public:
  // Opens the per-user log; when it cannot be kept, says why on standard error and goes on
  // without it.
  SessionLog();
  void line(std::string_view text) override;

 private:
  std::optional<logging::UserLog> userLog_;
};

}  // namespace brelm_print_agent
