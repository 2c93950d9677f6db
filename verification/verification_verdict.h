// The verdict of one verification exchange: what the pane shows and whether the user may leave.
#pragma once

#include <string>

namespace verification {

enum class VerifyOutcome {
  granted,           // an object with "access" and without "message"
  refusedByService,  // an object with "message"
  replyNotJson,      // no reply text, or a text that is not JSON
  replyNotObject,    // JSON whose top level is not an object
  accessMissing,     // an object with neither "access" nor "message"
};

struct VerificationVerdict {
  VerifyOutcome outcome = VerifyOutcome::replyNotJson;
  std::string statusText;  // for the status line; empty for granted

  bool operator==(const VerificationVerdict&) const = default;
};

}  // namespace verification
