// Whether the installer started at a member's login (installer-host --first-login, from the
// package's autostart entry) shows itself: until the member has once closed it from its summary
// or quit it, and never to a member who already has the print server's keychain item.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// How a window of the installer ended, as the member's state file keeps it.
enum class WindowEnding { closedFromSummary, quit };

struct FirstLoginRecord {
  WindowEnding ending;
  std::string when;  // the log's time stamp
};

// What the keychain said of an item labelled "WENDIXPRINTER".
enum class StoredItem { absent, present, unknown };

enum class FirstLoginAnswer { ask, turnedOff, closedFromSummaryBefore, quitBefore, itemPresent };

// `autostart` is the package's choice (scripts/package --no-autostart turns it off); the keychain
// is asked (`storedItem`) only when nothing else has decided. A keychain that cannot tell asks
// the member: a question too many is better than an installer that never shows.
FirstLoginAnswer firstLoginAnswer(bool autostart, const std::optional<FirstLoginRecord>& record,
                                  const std::function<StoredItem()>& storedItem);

// The log's words for the answer, for the line that says why the installer did not show.
std::string firstLoginReason(FirstLoginAnswer answer,
                             const std::optional<FirstLoginRecord>& record);

// The ending a window's exit status tells: 0 and 3 close from the summary, 1 quits before it;
// any other status is none of the two.
std::optional<WindowEnding> windowEndingOf(int exitStatus);

// The state file's one line ("closed-from-summary 2027-01-04T03:06:59.000Z"), and back; a line
// that is not one of them is no record.
std::string recordLine(const FirstLoginRecord& record);
std::optional<FirstLoginRecord> recordFromLine(std::string_view line);

}  // namespace host
