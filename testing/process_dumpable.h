// Test support: whether a process has made itself non-dumpable, as seen from outside.
//
// The kernel hands the files in /proc/PID of a process that is not dumpable (its status, its
// descriptors, its memory) to root, whatever user runs it. That only shows for a process that
// runs as another user than root, so a test that runs as root starts the program as an
// unprivileged one.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testing_support {

// `argv` as it is, or, when the test runs as root, prefixed so that it runs as the user nobody.
std::vector<std::string> asUnprivilegedUser(std::vector<std::string> argv);

// True once /proc/PID/status belongs to root while the process runs as another user; false when
// that has not happened within `wait`.
bool becomesNonDumpable(pid_t pid, std::chrono::milliseconds wait);

}  // namespace testing_support
