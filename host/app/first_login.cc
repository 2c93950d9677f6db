/*
 * Decides whether an installer started at login shows itself, and turns what is remembered about
 * earlier runs into text and back. The decision goes from the package's choice to the stored
 * record and last to the keychain callback, which runs at most once. Nothing here touches a file
 * or the keychain: callers pass in what they read, and the functions share only the two words that
 * begin a record line.
 */
#include "host/app/first_login.h"

namespace host {
namespace {

constexpr std::string_view kClosedWord = "closed-from-summary";
constexpr std::string_view kQuitWord = "quit";

}  // namespace

FirstLoginAnswer firstLoginAnswer(bool autostart, const std::optional<FirstLoginRecord>& record,
                                  const std::function<StoredItem()>& storedItem) {
  if (!autostart) return FirstLoginAnswer::turnedOff;
  if (record) {
    return record->ending == WindowEnding::closedFromSummary
               ? FirstLoginAnswer::closedFromSummaryBefore
               : FirstLoginAnswer::quitBefore;
  }
  return storedItem() == StoredItem::present ? FirstLoginAnswer::itemPresent
                                             : FirstLoginAnswer::ask;
}

std::string firstLoginReason(FirstLoginAnswer answer,
                             const std::optional<FirstLoginRecord>& record) {
  // Without a record the time is empty, so the two reasons that name a time then end at "at ".
  const std::string when = record ? record->when : std::string();
  switch (answer) {
    case FirstLoginAnswer::ask:
      return "the member has not yet closed the installer from its summary or quit it";
    case FirstLoginAnswer::turnedOff:
      return "the package was built with the start at login turned off";
    case FirstLoginAnswer::closedFromSummaryBefore:
      return "the member closed the installer from its summary at " + when;
    case FirstLoginAnswer::quitBefore:
      return "the member quit the installer at " + when;
    case FirstLoginAnswer::itemPresent:
      return "the keychain already holds an item labelled \"WENDIXPRINTER\"";
  }
  return {};
}

std::optional<WindowEnding> windowEndingOf(int exitStatus) {
  if (exitStatus == 0 || exitStatus == 3) return WindowEnding::closedFromSummary;
  if (exitStatus == 1) return WindowEnding::quit;
  return std::nullopt;
}

// The time must be non-empty and free of spaces and newlines, or recordFromLine will refuse the
// line.
std::string recordLine(const FirstLoginRecord& record) {
  return std::string(record.ending == WindowEnding::closedFromSummary ? kClosedWord : kQuitWord) +
         ' ' + record.when + '\n';
}

std::optional<FirstLoginRecord> recordFromLine(std::string_view line) {
  // One final newline is optional; with "quit T\n\n" the second one stays in the time and the line
  // is refused.
  if (line.ends_with('\n')) line.remove_suffix(1);
  const auto space = line.find(' ');
  // In "quit " the space is at 4 and the size is 5, so 4 + 1 == 5 means that the time is missing.
  if (space == std::string_view::npos || space + 1 == line.size()) return std::nullopt;
  const std::string_view word = line.substr(0, space);
  const std::string_view when = line.substr(space + 1);
  if (when.find_first_of(" \n") != std::string_view::npos) return std::nullopt;
  if (word == kClosedWord)
    return FirstLoginRecord{WindowEnding::closedFromSummary, std::string(when)};
  if (word == kQuitWord) return FirstLoginRecord{WindowEnding::quit, std::string(when)};
  return std::nullopt;
}

}  // namespace host
