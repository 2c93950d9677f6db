/*
 * Copies text piece by piece, replacing control characters, backslashes and malformed bytes with
 * escapes. The first byte of a piece sends it to appendAscii or on to the UTF-8 checks.
 */
#include "programs/keychain-tool/output_escaping.h"

#include <cstdint>

#include "support/utf8.h"

namespace keychain_tool {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void appendHex(std::string& out, const char* prefix, std::uint8_t byte) {
  out += prefix;
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0xF];
}

void appendAscii(std::string& out, char c) {
  switch (c) {
    // Doubled so that a backslash followed by n in the text stays distinct from an escaped line
    // feed.
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  const auto byte = static_cast<std::uint8_t>(c);
  if (byte < 0x20 || byte == 0x7F) {
    appendHex(out, "\\x", byte);
  } else {
    out += c;
  }
}

}  // namespace

std::string escapedForOutput(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const std::string_view piece : support::codePoints(text)) {
    const auto first = static_cast<std::uint8_t>(piece[0]);
    if (first < 0x80) {
      appendAscii(out, piece[0]);
    } else if (!support::isValidUtf8(piece)) {
      for (const char byte : piece) appendHex(out, "\\x", static_cast<std::uint8_t>(byte));
    } else if (first == 0xC2 && static_cast<std::uint8_t>(piece[1]) < 0xA0) {
      appendHex(out, "\\u00", static_cast<std::uint8_t>(piece[1]));
    } else {
      out += piece;
    }
  }
  return out;
}

}  // namespace keychain_tool
