// One removal or write at a time on a keychain: each holds an exclusive lock on a file of the
// user's own while it changes the keychain, so that two runs (two installers, say) never
// interleave a write with another's removal and never leave two items beside each other. The
// file is named after the session bus, which is the keychain's: runs on other buses (other
// sessions, or tests with keychains of their own) do not wait for each other.
#pragma once

#include <chrono>
#include <string>

namespace keychain_tool {

class RunLock {
 public:
  // Waits at most `bound` for a run holding the lock; throws a time-out KeychainError once it
  // has passed. `busId` is the session bus's identifier (its GUID). The file is in the user's
  // runtime folder (XDG_RUNTIME_DIR), or else in /tmp/keychain-tool-UID, made private; when
  // neither is the user's own and private to them there is no lock: the write still removes
  // every older item, so the keychain holds at most one, and two runs that meet then may both
  // fail, never both store.
  RunLock(std::chrono::milliseconds bound, const std::string& busId);
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

 private:
  int fd_ = -1;
};

// The lock's file in that folder for that bus.
std::string runLockPath(const std::string& folder, const std::string& busId);

}  // namespace keychain_tool
