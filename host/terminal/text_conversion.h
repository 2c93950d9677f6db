// Text between the host's UTF-8 strings and the toolkit's wide strings.
//
// The conversion is done here rather than by the toolkit's own, which goes through the C
// library's locale and fails on text the locale cannot encode.
#pragma once

#include <string>
#include <string_view>

#include "host/terminal/finalcut.h"

namespace host::terminal {

// Malformed bytes come out as U+FFFD each.
finalcut::FString toFString(std::string_view utf8);

// Values that are no Unicode scalar (surrogates, beyond U+10FFFF) come out as U+FFFD.
std::string toUtf8(const finalcut::FString& text);

}  // namespace host::terminal
