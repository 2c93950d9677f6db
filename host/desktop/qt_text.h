// Text between the contract's UTF-8 strings and Qt's strings.
//
// Text that came from outside the program (a service's reply, the entries, a bundle's strings)
// goes through outsideText: its control characters become visible placeholders first. Every
// widget that shows such text shows it as plain text, never as markup.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace host::desktop {

// Malformed UTF-8 becomes U+FFFD.
QString fromUtf8(std::string_view utf8);
// Control characters shown as placeholders, malformed UTF-8 as U+FFFD.
QString outsideText(std::string_view utf8);
std::string toUtf8(const QString& text);
// A button's title with its '&' kept as the character, not taken as a mnemonic.
QString buttonTitle(std::string_view utf8);

}  // namespace host::desktop
