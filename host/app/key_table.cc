/*
 * Holds the keys of both windows as one table and renders it as indented text. Callers can take
 * the rows themselves or the finished text, and both come from the same constant array, so a
 * changed row shows in both.
 */
#include "host/app/key_table.h"

#include <array>
#include <sstream>

namespace host {
namespace {

// A terminal entry of "the same" refers to the graphical entry of its row and is printed as it
// stands, so it must stay in the terminal column.
constexpr std::array kRows = {
    KeyRow{KeyEffect::nextControl, "Tab, Shift+Tab",
           "the next or the previous field, link or button", "the same"},
    KeyRow{KeyEffect::enter, "Enter",
           "in a field: the next field, or Continue once it is live; on a button or the help "
           "link: presses it",
           "the same"},
    KeyRow{KeyEffect::space, "Space", "on a button or the help link: presses it", "the same"},
    KeyRow{KeyEffect::continueButton, "Alt+C", "Continue, wherever the focus is", "the same"},
    KeyRow{KeyEffect::backButton, "Alt+G", "Go Back, wherever the focus is", "the same"},
    KeyRow{KeyEffect::closeButton, "Alt+L", "on the summary: Close, wherever the focus is",
           "the same"},
    KeyRow{KeyEffect::escape, "Esc",
           "asks whether to quit, as Cancel does, also while the pane waits for the member "
           "service (on the summary: closes the installer); in a notice: closes it; in that "
           "question: Keep Installing",
           "asks whether to quit, also while the pane waits for the member service (on the "
           "summary: closes the installer); in a notice: closes it; in that question: Keep "
           "Installing"},
    KeyRow{KeyEffect::quit, "Ctrl+Q",
           "asks whether to quit (on the summary: closes the installer); while the pane waits "
           "for the member service: quits at once",
           "quits at once, in a notice too, and while the pane waits for the member service"},
    KeyRow{KeyEffect::interrupt, "Ctrl+C", "in a field: copies (never the password)", "as Ctrl+Q"},
    KeyRow{KeyEffect::modifiedLetter, "Alt, Ctrl or Meta with any other key",
           "in a field: types nothing (Alt+L before the summary too)", "the same"},
};

}  // namespace

// The span points into an array with static storage, so it stays valid for the whole run.
std::span<const KeyRow> keyTable() { return kRows; }

namespace {

// `words` after `lead`, broken between words before the 96th column, the lines after the first
// indented as far as `indent`.
std::string wrapped(const std::string& lead, const char* words, std::size_t indent) {
  constexpr std::size_t kWidth = 96;
  std::string text = lead;
  std::size_t column = lead.size();
  std::istringstream in(words);
  // The first word follows the lead directly, without a space or a break, because the lead brings
  // its own spacing.
  bool first = true;
  for (std::string word; in >> word;) {
    // The 1 is the space before the word: at column 90 a word of 5 ends at 96 and fits, while one
    // of 6 starts a new line. A word longer than the line is not cut.
    if (!first && column + 1 + word.size() > kWidth) {
      text += '\n' + std::string(indent, ' ');
      column = indent;
    } else if (!first) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
    first = false;
  }
  return text + '\n';
}

}  // namespace

std::string keyTableText() {
  std::string text;
  for (const auto& row : kRows) {
    text += "  " + std::string(row.keys) + '\n';
    // Both leads are 24 characters long, padding included, and the indent repeats that number; a
    // changed label needs both kept equal, or the continued lines no longer align.
    text += wrapped("      graphical window: ", row.desktop, 24);
    text += wrapped("      terminal window:  ", row.terminal, 24);
  }
  return text;
}

}  // namespace host
