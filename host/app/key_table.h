// The keys of both installer windows, in one table: installer-host --help prints it, the README
// shows it, and each window's tests press every key it names and check what it does.
#pragma once

#include <span>
#include <string>

namespace host {

// What a key does, for the tests that press it.
enum class KeyEffect {
  nextControl,     // Tab, Shift+Tab
  enter,           // Enter
  space,           // Space
  continueButton,  // Continue's underlined letter
  backButton,      // Go Back's
  closeButton,     // Close's, on the summary
  escape,          // asks to quit
  quit,            // Ctrl+Q
  interrupt,       // Ctrl+C
  modifiedLetter,  // a letter with a modifier that no row gives: types nothing
};

struct KeyRow {
  KeyEffect effect;
  const char* keys;      // as the graphical window's toolkit names them ("Alt+C")
  const char* desktop;   // what the graphical window does
  const char* terminal;  // what the window in the terminal does
};

std::span<const KeyRow> keyTable();

// The table as --help prints it: one key a paragraph, the graphical window's part and the
// terminal window's, indented.
std::string keyTableText();

}  // namespace host
