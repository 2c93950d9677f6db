// What find-internet-password prints of an item's label and attributes: each on one line, with
// nothing in it that a terminal or a reader of the lines could take for anything but text.
#pragma once

#include <string>
#include <string_view>

namespace keychain_tool {

// A backslash becomes "\\", a line feed "\n", a carriage return "\r", a tab "\t", every other C0
// control and DEL "\xHH", a C1 control (U+0080 to U+009F) "\u00HH", and each byte that is not
// part of well-formed UTF-8 "\xHH". Everything else, other characters beyond ASCII included, is
// kept as it is, so the text reads back exactly by undoing those escapes.
std::string escapedForOutput(std::string_view text);

}  // namespace keychain_tool
