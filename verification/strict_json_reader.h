// A JSON reader for replies from outside: strict, bounded, and never throwing.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace verification {

// Deeper nesting than this is refused. No reply the service sends comes near it, and it keeps
// the library's recursive copying and writing of the value within a small stack.
inline constexpr std::size_t kMaxJsonNesting = 256;

// The JSON value of the text, when the text is one object or one array (RFC 8259), valid UTF-8,
// with no raw NUL byte, no number beyond the range of a double and nothing nested deeper than
// kMaxJsonNesting. Anything else, a string, number, true, false or null standing alone included,
// gives nothing.
std::optional<nlohmann::json> readStrictJson(std::string_view text);

}  // namespace verification
