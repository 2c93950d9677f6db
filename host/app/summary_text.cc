/*
 * Builds the summary's paragraphs from the state of the keychain write and the states of the print
 * queues. summaryParagraphs() gets its body from whatBecameOf(), which picks the wording by write
 * state, takes the reason for a failure from notStored() and the printers from appendQueues(), and
 * then adds the log line. everySummary() runs that same path over made-up states, so the texts a
 * window measures are built like the ones it shows. The last two functions look at the write alone
 * and differ on one that is still running.
 */
#include "host/app/summary_text.h"

#include "host/app/translation.h"

namespace host {
namespace {

constexpr const char* kServerMark = "{server}";

// Replaces the first mark only; a text without one comes back unchanged. The mark holds a word and
// not a digit, so filledIn() would leave it as written.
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
    // Running and stored do not get here from whatBecameOf(), which returns earlier for both.
    // Refused has no more precise reason to give, so it takes the general text below.
    case CredentialWriteState::refused:
    case CredentialWriteState::running:
    case CredentialWriteState::stored:
      break;
  }
  return {translated("The keychain refused to store the login."),
          translated("Press Go Back and try again, or ask your administrator.")};
}

// One paragraph a queue, by its name; or that the package sets up none.
void appendQueues(std::vector<std::string>& paragraphs, const QueueStates& queues) {
  // Unset queues add no paragraph at all, while an empty list adds a sentence.
  if (!queues) return;
  if (queues->empty()) {
    paragraphs.emplace_back(translated("No print queue is set up by this package."));
    return;
  }
  for (const auto& queue : *queues) {
    const char* text = "";
    switch (queue.state) {
      case QueueState::ready:
        text = translated("Printer \"{1}\": ready to print.");
        break;
      case QueueState::notSetUp:
        text = translated("Printer \"{1}\": not set up on this computer (ask your administrator).");
        break;
      case QueueState::serverUnreachable:
        text = translated(
            "Printer \"{1}\": the print server cannot be reached now (printing starts when it "
            "can).");
        break;
    }
    // filledIn() does not scan the values it puts in, so a queue named "{1}" is shown under that
    // very name.
    paragraphs.push_back(filledIn(text, {queue.name}));
  }
}

}  // namespace

namespace {

// What became of the account and of its keychain write, and the queues' states.
std::vector<std::string> whatBecameOf(const std::optional<CredentialWrite>& write,
                                      const QueueStates& queues) {
  std::vector<std::string> paragraphs = {translated("Your BRELM account was verified.")};
  // Comes after the queues when the write is absent, running or stored. The failure path leaves it
  // out, because notStored() already ends with what to do next.
  const char* closing =
      translated("Press Close to close the installer, or Go Back to change the account.");
  if (!write) {
    appendQueues(paragraphs, queues);
    paragraphs.emplace_back(closing);
    return paragraphs;
  }
  switch (write->state) {
    case CredentialWriteState::running:
      paragraphs.push_back(withServer(
          translated("Storing your login in the keychain for the print server {server}..."),
          write->serverAddress));
      appendQueues(paragraphs, queues);
      paragraphs.emplace_back(closing);
      return paragraphs;
    case CredentialWriteState::stored:
      paragraphs.push_back(withServer(
          translated("Your login is stored in the keychain for the print server {server}."),
          write->serverAddress));
      appendQueues(paragraphs, queues);
      paragraphs.emplace_back(closing);
      return paragraphs;
    // What remains are the failures, which share the code below. A state without a case of its
    // own, here and in notStored(), would be told as a refusal.
    default:
      break;
  }
  paragraphs.push_back(withServer(
      translated("Your login was not stored in the keychain for the print server {server}."),
      write->serverAddress));
  for (auto& line : notStored(write->state)) paragraphs.push_back(std::move(line));
  appendQueues(paragraphs, queues);
  return paragraphs;
}

}  // namespace

std::vector<std::string> summaryParagraphs(const std::optional<CredentialWrite>& write,
                                           const QueueStates& queues,
                                           const std::string& userLogPath) {
  std::vector<std::string> paragraphs = whatBecameOf(write, queues);
  // Added here because whatBecameOf() returns from several places, and the log line has to come
  // last after each of them.
  if (!userLogPath.empty()) {
    paragraphs.push_back(
        filledIn(translated("The installer's log, for your administrator: {1}"), {userLogPath}));
  }
  return paragraphs;
}

// Each queue variant gives eight summaries: one without a write, then one for each of the seven
// states listed. With queues set there are four variants, the given one and one for each queue
// state, so 32 summaries; with queues unset there are 8.
std::vector<std::vector<std::string>> everySummary(const std::string& serverAddress,
                                                   const QueueStates& queues,
                                                   const std::string& userLogPath) {
  // The queues in each of their states: the longest text of each comes in one of these.
  std::vector<QueueStates> queueVariants = {queues};
  if (queues) {
    for (const auto state :
         {QueueState::ready, QueueState::notSetUp, QueueState::serverUnreachable}) {
      // Works on a copy: the queues keep their real names, which count for the length of the text,
      // and only their states change.
      auto variant = *queues;
      for (auto& queue : variant) queue.state = state;
      queueVariants.emplace_back(std::move(variant));
    }
  }
  std::vector<std::vector<std::string>> all;
  for (const auto& variant : queueVariants) {
    all.push_back(summaryParagraphs(std::nullopt, variant, userLogPath));
    // This list is kept by hand. A new write state has to be added here too, or a window sized
    // from these summaries does not reckon with its text.
    for (const auto state :
         {CredentialWriteState::running, CredentialWriteState::stored,
          CredentialWriteState::keychainUnreachable, CredentialWriteState::keychainLocked,
          CredentialWriteState::refused, CredentialWriteState::toolDidNotStart,
          CredentialWriteState::timedOut}) {
      all.push_back(summaryParagraphs(CredentialWrite{state, serverAddress}, variant, userLogPath));
    }
  }
  return all;
}

// False also for a missing write and for a running one, whose outcome is not known yet.
bool summaryTellsAFailure(const std::optional<CredentialWrite>& write) {
  return write && write->state != CredentialWriteState::running &&
         write->state != CredentialWriteState::stored;
}

// A running write gives 3 here although summaryTellsAFailure() gives false for it: at the exit, a
// write not known to have stored counts as not stored.
int exitStatusFromSummary(const std::optional<CredentialWrite>& write) {
  if (!write || write->state == CredentialWriteState::stored) return kExitVerifiedAndStored;
  return kExitNotStored;
}

}  // namespace host
