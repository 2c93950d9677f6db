// Reader of localized strings tables: `"key" = "value";` entries with C-style comments, in UTF-8.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace host {

using StringsTable = std::map<std::string, std::string, std::less<>>;

// The table's entries, or nothing when the text is not a well-formed table.
//
// Keys and values are quoted strings (escapes \" \\ \' \a \b \f \n \r \t \v, octal \ooo, and
// \Uxxxx or \uxxxx for a UTF-16 unit, pairs of them joined) or unquoted words. `"key";` maps
// the key to itself. A later entry for the same key replaces an earlier one.
std::optional<StringsTable> parseStringsTable(std::string_view text);

}  // namespace host
