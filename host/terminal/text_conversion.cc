/*
 * Converts between UTF-8 and wide strings one code point at a time, and breaks wide text into
 * lines by columns. Both directions put U+FFFD in place of what they cannot represent instead of
 * failing. Text for display first has its controls made visible and then takes the same path as
 * other text.
 */
#include "host/terminal/text_conversion.h"

#include "support/display_text.h"
#include "support/utf8.h"

namespace host::terminal {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point of one well-formed piece from support::codePoints, or U+FFFD for a stray byte.
char32_t decode(std::string_view piece) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(piece[i]); };
  // Has to come before the switch, which goes by the length alone and reads the continuation bytes
  // unchecked.
  if (!support::isValidUtf8(piece)) return kReplacement;
  switch (piece.size()) {
    case 1:
      return byte(0);
    case 2:
      // For C3 A9: 0xC3 & 0x1F is 3, shifted to 192; 0xA9 & 0x3F is 41; together 233, which is
      // U+00E9.
      return ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
    case 3:
      return ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
    default:
      return ((byte(0) & 0x07u) << 18) | ((byte(1) & 0x3Fu) << 12) | ((byte(2) & 0x3Fu) << 6) |
             (byte(3) & 0x3Fu);
  }
}

bool isScalarValue(std::uint32_t value) {
  return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

}  // namespace

finalcut::FString toFString(std::string_view utf8) {
  std::wstring wide;
  for (const auto piece : support::codePoints(utf8)) {
    wide.push_back(static_cast<wchar_t>(decode(piece)));
  }
  return finalcut::FString(wide);
}

std::string toUtf8(const finalcut::FString& text) {
  std::string utf8;
  for (const wchar_t c : text.toWString()) {
    const auto value = static_cast<std::uint32_t>(c);
    support::appendUtf8(utf8, isScalarValue(value) ? value : kReplacement);
  }
  return utf8;
}

finalcut::FString toShownText(std::string_view utf8) {
  return toFString(support::withVisibleControls(utf8));
}

std::vector<finalcut::FString> wrapToColumns(const finalcut::FString& text, std::size_t width) {
  std::vector<finalcut::FString> lines;
  if (width == 0) return lines;
  for (const auto& paragraph : text.split(L"\n")) {
    std::wstring line;
    std::size_t lineColumns = 0;
    const auto endLine = [&] {
      lines.emplace_back(line);
      line.clear();
      lineColumns = 0;
    };
    for (const auto& word : finalcut::FString(paragraph).split(L" ")) {
      if (word.isEmpty()) continue;
      const auto wordColumns = finalcut::getColumnWidth(word);
      // The 1 is the space before the word. At width 16, "BRELM error:" takes 12 columns and
      // "Invalid" 7: 12 + 1 + 7 is 20, so "Invalid" starts a new line.
      if (lineColumns > 0 && lineColumns + 1 + wordColumns > width) endLine();
      if (lineColumns > 0) {
        line += L' ';
        ++lineColumns;
      }
      for (const wchar_t c : word.toWString()) {  // cut only what does not fit a line alone
        const auto columns = finalcut::getColumnWidth(c);
        // A word too wide for a line is cut here: 26 letters at width 10 give pieces of 10, 10 and
        // 6. The test for lineColumns > 0 keeps an empty line from being ended before its first
        // character.
        if (lineColumns > 0 && lineColumns + columns > width) endLine();
        line += c;
        lineColumns += columns;
      }
    }
    // An empty paragraph still ends a line, so blank lines inside the text survive. One made only
    // of spaces does so only while no line has been made yet.
    if (lineColumns > 0 || lines.empty() || paragraph.isEmpty()) endLine();
  }
  return lines;
}

}  // namespace host::terminal
