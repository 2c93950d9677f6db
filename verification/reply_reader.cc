// What the service's reply means. Only the presence of two top-level members counts, and
// "message" is looked at before "access", so a reply holding both is a refusal.
#include <exception>
#include <optional>
#include <string>

#include "verification/exchange.h"
#include "verification/strict_json_reader.h"

namespace verification {
namespace {

using nlohmann::json;

VerificationVerdict notJson() { return {VerifyOutcome::replyNotJson, "Unexcepted error: Code 1"}; }

// A string is shown as its characters; any other value as its compact JSON text.
std::string textOf(const json& value) {
  if (value.is_string()) {
    return value.get_ref<const std::string&>();
  }
  return value.dump(-1, ' ', /*ensure_ascii=*/false, json::error_handler_t::replace);
}

VerificationVerdict verdictForDocument(const json& document) {
  if (!document.is_object()) {
    return {VerifyOutcome::replyNotObject, "Unexcepted error: Code 3"};
  }
  if (const auto message = document.find("message"); message != document.end()) {
    return {VerifyOutcome::refusedByService, "BRELM error: " + textOf(*message)};
  }
  if (!document.contains("access")) {
    return {VerifyOutcome::accessMissing, "Unexcepted error: Code 2"};
  }
  return {VerifyOutcome::granted, ""};
}

}  // namespace

VerificationVerdict verdictForReply(const std::optional<std::string>& reply) {
  if (!reply) {
    return notJson();
  }
  const std::optional<json> document = readStrictJson(*reply);
  if (!document) {
    return notJson();
  }
  try {
    return verdictForDocument(*document);
  } catch (const std::exception&) {
    // Memory exhaustion while making the status text: no usable reply.
    return notJson();
  }
}

}  // namespace verification
