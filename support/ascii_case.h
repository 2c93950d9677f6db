// Case folding of protocol texts (host names, header names, schemes), A to Z alone. The C
// library's folding follows the locale: under an 8-bit one such as Turkish ISO-8859-9 it takes
// "pr\xDDnters" for "printers" and "TRANSFER-ENCODING" for another name than "Transfer-Encoding".
#pragma once

#include <algorithm>
#include <string_view>

namespace support {

constexpr char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

constexpr bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace support
