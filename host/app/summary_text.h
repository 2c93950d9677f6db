// What the summary says, the same in every front end: that the account was verified, what became
// of the login's keychain write (still running, stored, or not stored and why), and what the
// user can do next. Also the installer's exit status, which follows from the same state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/contract/installer_pane.h"

namespace host {

// Exit statuses of installer-host, the same in every mode.
inline constexpr int kExitVerifiedAndStored = 0;
inline constexpr int kExitAbandoned = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNotStored = 3;

// `write` is the last write a granted exit started, or nothing from a pane that reports none.
// Each paragraph is one plain line of text, in the user's language.
std::vector<std::string> summaryParagraphs(const std::optional<CredentialWrite>& write);

// Every paragraph the summary may show for a server address of this length, for a window that
// keeps room for the longest.
std::vector<std::vector<std::string>> everySummary(const std::string& serverAddress);

// True once the write has ended and the item was not stored; a write still running counts as
// not stored for the exit status only (see exitStatusFromSummary).
bool writeFailed(const std::optional<CredentialWrite>& write);

// The status of an installer ended from its summary once the pane, and its last keychain run,
// have gone: 0 unless the write did not store (or never said it had).
int exitStatusFromSummary(const std::optional<CredentialWrite>& write);

}  // namespace host
