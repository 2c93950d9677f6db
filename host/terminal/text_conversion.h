// Text between the host's UTF-8 strings and the toolkit's wide strings.
//
// The conversion is done here rather than by the toolkit's own, which goes through the C
// library's locale and fails on text the locale cannot encode.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/finalcut.h"

namespace host::terminal {

// Malformed bytes come out as U+FFFD each.
finalcut::FString toFString(std::string_view utf8);

// Values that are no Unicode scalar (surrogates, beyond U+10FFFF) come out as U+FFFD.
std::string toUtf8(const finalcut::FString& text);

// Text from outside the program (a service's message, a bundle's strings) as the window shows it:
// its control characters as visible placeholders, so that none reaches the terminal as a command.
finalcut::FString toShownText(std::string_view utf8);

// The lines of `text` at most `width` columns wide, broken at '\n' and between words; a word
// wider than a line is cut. Columns as the terminal counts them (wide characters take two).
std::vector<finalcut::FString> wrapToColumns(const finalcut::FString& text, std::size_t width);

}  // namespace host::terminal
