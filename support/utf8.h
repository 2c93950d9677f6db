// UTF-8 helpers shared by the host and the pane: validation and code point walking.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// True when the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing beyond
// U+10FFFF, no truncated sequence.
bool isValidUtf8(std::string_view bytes);

// The text cut into its code points, each as its own bytes. Expects valid UTF-8; a stray byte
// comes out as a piece of its own.
std::vector<std::string_view> codePoints(std::string_view text);

// How many pieces codePoints cuts the text into, without making them.
std::size_t codePointCount(std::string_view text);

// The length in bytes of the text's last piece as codePoints cuts it, found from the end in
// constant time; 0 for an empty text.
std::size_t lastCodePointLength(std::string_view text);

void appendUtf8(std::string& out, std::uint32_t codePoint);

}  // namespace support
