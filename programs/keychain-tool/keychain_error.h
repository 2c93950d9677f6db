// A failure of the keychain, with what the caller can tell apart by the tool's exit status.
#pragma once

#include <stdexcept>
#include <string>

namespace keychain_tool {

enum class KeychainFault {
  // No session bus, or no Secret Service on it, or the service left the bus before it answered.
  unreachable,
  // The collection or the item stays locked: the question was dismissed, or none can be asked.
  locked,
  // A write, a removal or a read refused, or items still there after a removal.
  refused,
  // A call, or the wait for the answer to the keychain's question, ran out of time.
  timedOut,
  other,
};

// The message is one line and holds no password.
class KeychainError : public std::runtime_error {
 public:
  KeychainError(KeychainFault fault, const std::string& message)
      : std::runtime_error(message), fault_(fault) {}
  KeychainFault fault() const { return fault_; }

 private:
  KeychainFault fault_;
};

}  // namespace keychain_tool
