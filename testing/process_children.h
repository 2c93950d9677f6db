// Test support: the children of a process, as the process table shows them.
#pragma once

#include <sys/types.h>

#include <vector>

namespace testing_support {

struct ChildState {
  pid_t pid = 0;
  // The state letter of /proc/PID/stat: R running, S asleep, Z ended and not yet reaped, ...
  char state = 0;

  bool operator==(const ChildState&) const = default;
};

std::vector<ChildState> childrenOf(pid_t parent);

// Those that have ended and not been reaped.
std::vector<ChildState> zombieChildrenOf(pid_t parent);

}  // namespace testing_support
