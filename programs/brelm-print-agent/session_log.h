// The agent's log: one line a message on standard error, which the session's journal keeps for
// a program that the desktop starts.
#pragma once

#include "print_agent/agent_services.h"

namespace brelm_print_agent {

class SessionLog : public print_agent::AgentLog {
 public:
  void line(std::string_view text) override;
};

}  // namespace brelm_print_agent
