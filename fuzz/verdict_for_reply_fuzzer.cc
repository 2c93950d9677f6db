// The reply reader on any bytes a server can send: it always ends in a verdict whose status text
// goes with its outcome, never throws, and never grants what a plain JSON reading of the same
// bytes would not grant.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/utf8.h"
#include "verification/exchange.h"

namespace {

using verification::VerifyOutcome;

void require(bool condition) {
  if (!condition) std::abort();
}

void checkStatusText(const verification::VerificationVerdict& verdict) {
  switch (verdict.outcome) {
    case VerifyOutcome::granted:
      require(verdict.statusText.empty());
      break;
    case VerifyOutcome::refusedByService:
      require(verdict.statusText.starts_with("BRELM error: "));
      break;
    case VerifyOutcome::replyNotJson:
      require(verdict.statusText == "Unexcepted error: Code 1");
      break;
    case VerifyOutcome::replyNotObject:
      require(verdict.statusText == "Unexcepted error: Code 3");
      break;
    case VerifyOutcome::accessMissing:
      require(verdict.statusText == "Unexcepted error: Code 2");
      break;
  }
  // The status line shows it as text.
  require(support::isValidUtf8(verdict.statusText));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);
  const auto verdict = verification::verdictForReply(reply);
  checkStatusText(verdict);
  require(verification::verdictForReply(std::nullopt).outcome == VerifyOutcome::replyNotJson);

  // What the library itself makes of the bytes bounds what the reader may accept.
  const auto plain = nlohmann::json::parse(reply, nullptr, /*allow_exceptions=*/false);
  if (plain.is_discarded() || !plain.is_structured()) {
    require(verdict.outcome == VerifyOutcome::replyNotJson);
  }
  if (verdict.outcome == VerifyOutcome::granted) {
    require(plain.is_object() && plain.contains("access") && !plain.contains("message"));
  }
  if (verdict.outcome == VerifyOutcome::refusedByService) {
    require(plain.is_object() && plain.contains("message"));
  }
  return 0;
}
