#include "host/app/summary_text.h"

#include "host/app/translation.h"

namespace host {
namespace {

constexpr const char* kServerMark = "{server}";

std::string withServer(const char* text, const std::string& serverAddress) {
  std::string filled = text;
  if (const auto at = filled.find(kServerMark); at != std::string::npos) {
    filled.replace(at, std::char_traits<char>::length(kServerMark), serverAddress);
  }
  return filled;
}

// Why the write did not store, and what to do about it.
std::vector<std::string> notStored(CredentialWriteState state) {
  switch (state) {
    case CredentialWriteState::keychainUnreachable:
      return {translated("The keychain cannot be reached: no keychain service answers in this "
                         "session."),
              translated("Ask your administrator to set up a keychain for your session, then "
                         "press Go Back and try again.")};
    case CredentialWriteState::keychainLocked:
      // Also a keychain with no default keyring: one that shows none while it is locked looks
      // the same as one that has none yet.
      return {translated("The keychain stays locked, or it has no default keyring to store the "
                         "login in."),
              translated("Unlock your keychain, or create its default keyring if it has none, "
                         "then press Go Back and try again.")};
    case CredentialWriteState::toolDidNotStart:
      return {translated("The keychain tool could not start."),
              translated("Ask your administrator: the installer is not complete on this "
                         "computer.")};
    case CredentialWriteState::timedOut:
      return {translated("The keychain did not answer in time."),
              translated("Press Go Back and try again; if it happens again, ask your "
                         "administrator.")};
    case CredentialWriteState::refused:
    case CredentialWriteState::running:
    case CredentialWriteState::stored:
      break;
  }
  return {translated("The keychain refused to store the login."),
          translated("Press Go Back and try again, or ask your administrator.")};
}

}  // namespace

std::vector<std::string> summaryParagraphs(const std::optional<CredentialWrite>& write) {
  std::vector<std::string> paragraphs = {translated("Your BRELM account was verified.")};
  const char* closing =
      translated("Press Close to close the installer, or Go Back to change the account.");
  if (!write) {
    paragraphs.emplace_back(closing);
    return paragraphs;
  }
  switch (write->state) {
    case CredentialWriteState::running:
      paragraphs.push_back(withServer(
          translated("Storing your login in the keychain for the print server {server}..."),
          write->serverAddress));
      paragraphs.emplace_back(closing);
      return paragraphs;
    case CredentialWriteState::stored:
      paragraphs.push_back(withServer(
          translated("Your login is stored in the keychain for the print server {server}."),
          write->serverAddress));
      paragraphs.emplace_back(closing);
      return paragraphs;
    default:
      break;
  }
  paragraphs.push_back(withServer(
      translated("Your login was not stored in the keychain for the print server {server}."),
      write->serverAddress));
  for (auto& line : notStored(write->state)) paragraphs.push_back(std::move(line));
  return paragraphs;
}

std::vector<std::vector<std::string>> everySummary(const std::string& serverAddress) {
  std::vector<std::vector<std::string>> all = {summaryParagraphs(std::nullopt)};
  for (const auto state : {CredentialWriteState::running, CredentialWriteState::stored,
                           CredentialWriteState::keychainUnreachable,
                           CredentialWriteState::keychainLocked, CredentialWriteState::refused,
                           CredentialWriteState::toolDidNotStart, CredentialWriteState::timedOut}) {
    all.push_back(summaryParagraphs(CredentialWrite{state, serverAddress}));
  }
  return all;
}

int exitStatusFromSummary(const std::optional<CredentialWrite>& write) {
  if (!write || write->state == CredentialWriteState::stored) return kExitVerifiedAndStored;
  return kExitNotStored;
}

}  // namespace host
