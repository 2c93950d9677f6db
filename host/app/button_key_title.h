// A step button's title with the letter of its key marked, in every language.
//
// The key table gives Continue, Go Back and Close one letter each (Alt+C, Alt+G, Alt+L) whatever
// the language; a translation's own "&" would move the key to another letter (Alt+W, Alt+R) and
// make the table false there. So the translation's marks are taken out and the table's letter is
// marked instead: where the title has it, its first occurrence in either case, and otherwise in
// parentheses after the title ("Zurück (&G)"). "&&", a literal ampersand, stays as it is.
#pragma once

#include <string>
#include <string_view>

#include "host/app/key_table.h"

namespace host {

// `effect` is one of the table's button rows (continueButton, backButton, closeButton).
std::string buttonTitleWithKey(std::string_view translatedTitle, KeyEffect effect);

// The letter the table's row for `effect` gives with Alt, in upper case ('C' for "Alt+C").
char buttonKeyLetter(KeyEffect effect);

}  // namespace host
