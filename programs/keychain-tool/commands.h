// Runs one sub-command of the keychain tool against the session's keychain.
#pragma once

#include "programs/keychain-tool/command_line.h"

namespace keychain_tool {

enum ExitStatus : int {
  kSuccess = 0,
  // The keychain cannot be reached or stays locked, or another failure.
  kFailure = 1,
  kUsage = 2,
  kItemNotFound = 44,
};

// Reads the password of add-internet-password from standard input, prints what
// find-internet-password finds on standard output, and any failure as one line on standard
// error, never with the password in it.
ExitStatus execute(const Invocation& invocation);

}  // namespace keychain_tool
