// What the summary says, the same in every front end: that the account was verified, what became
// of the login's keychain write (still running, stored, or not stored and why), and what the
// user can do next. Also the installer's exit status, which follows from the same state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/contract/installer_pane.h"

namespace host {

// Exit statuses of installer-host that the summary decides, the same in every mode (1 is a quit
// before the summary, 2 a wrong usage).
inline constexpr int kExitVerifiedAndStored = 0;
inline constexpr int kExitNotStored = 3;

// `write` is the last write a granted exit started, or nothing from a pane that reports none.
// Each paragraph is one plain line of text, in the user's language. A `userLogPath` ends the
// summary with where the installer's log is, for a member asked to send it.
std::vector<std::string> summaryParagraphs(const std::optional<CredentialWrite>& write,
                                           const std::string& userLogPath = {});

// Every paragraph the summary may show for a server address and a log path of these lengths,
// for a window that keeps room for the longest.
std::vector<std::vector<std::string>> everySummary(const std::string& serverAddress,
                                                   const std::string& userLogPath = {});

// The status of an installer ended from its summary once the pane, and its last keychain run,
// have gone: 0 when the write stored or none was reported, 3 when it did not store or never said
// it ended.
int exitStatusFromSummary(const std::optional<CredentialWrite>& write);

}  // namespace host
