// The request body. nlohmann's writer escapes exactly what JSON requires and leaves the solidus
// and every character beyond ASCII as it is, which is the form the service expects.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "verification/exchange.h"

namespace verification {

std::string bodyForLogin(std::string_view login, std::string_view password) {
  // Ordered, because the members go out in this order.
  nlohmann::ordered_json body;
  body["login"] = std::string(login);
  body["password"] = std::string(password);
  body["type"] = "printers";
  // An entry that is not valid UTF-8 cannot stand in a JSON string: its stray bytes go out as
  // U+FFFD rather than making the writer throw.
  return body.dump(-1, ' ', /*ensure_ascii=*/false,
                   nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace verification
