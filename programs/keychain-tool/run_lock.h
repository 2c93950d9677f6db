// One removal or write at a time for a user: each holds an exclusive lock on a file in the user's
// runtime folder while it changes the keychain, so that two runs (two installers, say) never
// interleave a write with another's removal and never leave two items beside each other.
#pragma once

#include <chrono>
#include <string>

namespace keychain_tool {

class RunLock {
 public:
  // Waits at most `bound` for a run holding the lock; throws a time-out KeychainError once it
  // has passed. Without a runtime folder (XDG_RUNTIME_DIR unset, or not the user's own private
  // folder) there is no lock: the write still removes every older item, so the keychain holds
  // at most one, and two runs that meet then may both fail, never both store.
  explicit RunLock(std::chrono::milliseconds bound);
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

 private:
  int fd_ = -1;
};

// The lock's file in that folder.
std::string runLockPath(const std::string& runtimeFolder);

}  // namespace keychain_tool
