// The request body for any two entries: it always reads back as exactly the members "login",
// "password" and "type", in that order, with the entries unchanged ("printers" for the type), and
// entries without quotation marks, reverse solidi or control characters stand in it as typed.
// Entries that are not valid UTF-8 cannot stand in JSON: they read back with each stray byte
// sequence replaced, as the writer's replacement makes them.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "support/utf8.h"
#include "verification/exchange.h"

namespace {

using nlohmann::ordered_json;

void require(bool condition) {
  if (!condition) std::abort();
}

// The entry as it reads back from the body.
std::string expectedEntry(const std::string& entry) {
  if (support::isValidUtf8(entry)) return entry;
  const std::string replaced =
      ordered_json(entry).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  return ordered_json::parse(replaced).get<std::string>();
}

bool needsNoEscape(const std::string& entry) {
  for (const char c : entry) {
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return support::isValidUtf8(entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::string login = provider.ConsumeRandomLengthString(size);
  const std::string password = provider.ConsumeRemainingBytesAsString();

  const std::string body = verification::bodyForLogin(login, password);
  const auto read = ordered_json::parse(body, nullptr, /*allow_exceptions=*/false);
  require(read.is_object() && read.size() == 3);
  auto member = read.begin();
  require(member.key() == "login" && member.value() == expectedEntry(login));
  ++member;
  require(member.key() == "password" && member.value() == expectedEntry(password));
  ++member;
  require(member.key() == "type" && member.value() == "printers");

  if (needsNoEscape(login) && needsNoEscape(password)) {
    require(body == "{\"login\":\"" + login + "\",\"password\":\"" + password +
                        "\",\"type\":\"printers\"}");
  }
  return 0;
}
