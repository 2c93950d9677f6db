/*
 * Walks UTF-8 from the front or the back and encodes single code points. Validation, cutting and
 * counting step through the text with sequenceLength; where it gives 0, isValidUtf8 refuses the
 * text, while codePoints and codePointCount move on by one byte and still reach the end.
 * lastCodePointLength has to agree with those cuts, so a change to one needs the matching change
 * in the other.
 */
#include "support/utf8.h"

#include <algorithm>

namespace support {
namespace {

// Length of the well-formed sequence starting at `pos`, or 0 when there is none.
std::size_t sequenceLength(std::string_view bytes, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[pos + i]); };
  // The bounds check comes first, so a sequence cut off by the end of the text is refused without
  // reading past it.
  const auto continuation = [&](std::size_t i) {
    return pos + i < bytes.size() && (byte(i) & 0xC0) == 0x80;
  };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // C0 and C1 are left out: they could only encode values below 0x80, which have a one-byte form.
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continuation(1) || !continuation(2)) return 0;
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
    if (lead == 0xED && byte(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (lead == 0xF0 && byte(1) < 0x90) return 0;   // overlong
    if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    const auto length = sequenceLength(bytes, pos);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::vector<std::string_view> codePoints(std::string_view text) {
  std::vector<std::string_view> pieces;
  for (std::size_t pos = 0; pos < text.size();) {
    // C3 A9 A9 gives 2, then 0 raised to 1; without that floor the loop would never advance.
    const auto length = std::max<std::size_t>(sequenceLength(text, pos), 1);
    pieces.push_back(text.substr(pos, length));
    pos += length;
  }
  return pieces;
}

std::size_t codePointCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) {
    pos += std::max<std::size_t>(sequenceLength(text, pos), 1);
  }
  return count;
}

std::size_t lastCodePointLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto isContinuation = [&](std::size_t pos) {
    return (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80;
  };
  // A byte that is not a continuation byte always starts a piece, so the last piece starts at the
  // last such byte when the sequence there runs exactly to the end; else the last byte is stray.
  for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
    const auto start = text.size() - length;
    if (isContinuation(start)) continue;
    // In C3 A9 A9 the lead byte is found at length 3, but its sequence is 2 long, so the final A9
    // is a piece of its own and the answer is 1.
    return sequenceLength(text, start) == length ? length : 1;
  }
  return 1;
}

void appendUtf8(std::string& out, std::uint32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    // For 0xE9 the upper bits are 3, giving C3, and the low six bits are 0x29, giving A9.
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

}  // namespace support
