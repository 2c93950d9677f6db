// Text that came from outside the program (a service's reply, what the user typed, a bundle's
// strings), made safe to put on a screen.
//
// A terminal takes control characters as commands (ESC [2J clears it), and a line break or a
// backspace lets a message pass for something else; so every C0 control, DEL and C1 control is
// shown as a visible placeholder instead, and malformed UTF-8 as U+FFFD. The Unicode line and
// paragraph separators break a line as a line feed does, and the bidirectional embeddings,
// overrides and isolates reorder what follows them on screen (a name that reads backwards); they
// are placeholders too. Nothing here knows about markup: a graphical front end must still show
// the result as plain text.
#pragma once

#include <string>
#include <string_view>

namespace support {

// C0 controls and DEL become their control pictures (U+2400 to U+241F, U+2421: "␛", "␊", "␀");
// C1 controls, U+2028, U+2029, U+202A to U+202E, U+2066 to U+2069 and malformed bytes become
// U+FFFD; everything else is kept as it is.
std::string withVisibleControls(std::string_view utf8);

}  // namespace support
