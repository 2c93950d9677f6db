// Runs one sub-command of the keychain tool against the session's keychain.
#pragma once

#include "programs/keychain-tool/command_line.h"
#include "programs/keychain-tool/time_bounds.h"

namespace keychain_tool {

enum ExitStatus : int {
  kSuccess = 0,
  kFailure = 1,
  // A wrong command line or environment, or no password at all on standard input.
  kUsage = 2,
  // No session bus, or no Secret Service on it, or the service left the bus before it answered.
  kUnreachable = 10,
  // The keychain stays locked: its unlock question was dismissed, or none can be asked.
  kLocked = 11,
  // The keychain refused a write, a removal or a read, or kept items it was asked to remove.
  kRefused = 12,
  // A call to the keychain, or the wait for the answer to its question, ran out of time.
  kTimedOut = 13,
  kItemNotFound = 44,
};

// Reads the password of add-internet-password from standard input, prints what
// find-internet-password finds on standard output, and any failure as one line on standard
// error, never with the password in it.
ExitStatus execute(const Invocation& invocation, const TimeBounds& bounds);

}  // namespace keychain_tool
