// The bundle's strings-table reader on any text: it never crashes or throws, and from valid UTF-8
// it makes only valid UTF-8 keys and values, whatever the escapes (lone surrogates included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/contract/strings_table.h"
#include "support/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto table = host::parseStringsTable(text);
  if (table && support::isValidUtf8(text)) {
    for (const auto& [key, value] : *table) {
      if (!support::isValidUtf8(key) || !support::isValidUtf8(value)) std::abort();
    }
  }
  return 0;
}
