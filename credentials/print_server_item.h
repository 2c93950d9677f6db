// The print server's item in the user's keychain: its removal and its writing, each by a run of
// the keychain tool in a process of its own.
//
// Runs take effect one at a time in the order asked for: each waits for the run asked for
// before it to end, and never for itself. That wait is bounded: a run still going after it is
// ended, so that a hung tool holds the installer up for a while, not for ever, and the order
// still holds. A write is bounded as well, from its start: still going then, it is ended. How a
// write ended (stored, or why not) is told to the caller once it is known; how each run ended
// goes to the log. Nothing that goes wrong ever throws.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_launcher.h"

namespace credentials {

enum class WriteOutcome {
  stored,
  keychainUnreachable,
  keychainLocked,
  refused,
  toolDidNotStart,
  timedOut,
};

// What the keychain tool's exit status says of a write.
WriteOutcome writeOutcomeOfExitStatus(int status);

struct KeychainRunOptions {
  using Clock = std::chrono::steady_clock;

  // How long a run waits for the one before it, and how long the item, when it goes away, waits
  // for a last removal.
  std::chrono::milliseconds previousRun = std::chrono::seconds(15);
  // How long a write may run, from its start. Nobody waits for it but the item going away: the
  // window shows the summary meanwhile. So it leaves the keychain's unlock or access question
  // the time the tool gives the member to answer it (120 s), and the tool's calls before and
  // after the answer theirs (10 s each).
  std::chrono::milliseconds writeRun = std::chrono::seconds(150);
  // Between asking a hung run to end and forcing it to.
  std::chrono::milliseconds grace = std::chrono::seconds(2);
  // A wait for the run before is made of waits this long, with whileWaiting between them.
  std::chrono::milliseconds waitSlice = std::chrono::milliseconds(25);
  // Called between the slices of a wait for the run before; the wait goes on whatever it does.
  std::function<void()> whileWaiting;
  // One line for each run that has ended: its sub-command, how it ended, how long it took.
  std::function<void(std::string_view)> log;
  // How the last write ended, once it has.
  std::function<void(WriteOutcome)> writeEnded;
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

class PrintServerItem {
 public:
  // `toolPath` is the keychain tool, `serverAddress` the print server the item is stored for.
  PrintServerItem(platform::ProcessLauncher& launcher, std::string toolPath,
                  std::string serverAddress, KeychainRunOptions options = {});
  // Waits for the last run to end, so that a host quitting right after a write leaves the item
  // written: a removal as a run waits for the one before it, a write up to its own bound. A
  // removal still going then is left to finish on its own; a write is ended and told as not
  // ended in time.
  ~PrintServerItem();
  PrintServerItem(const PrintServerItem&) = delete;
  PrintServerItem& operator=(const PrintServerItem&) = delete;

  // Starts the removal of every item labelled "WENDIXPRINTER".
  void removeStoredItem() noexcept;

  // Starts the writing of the item for `login`; the password reaches the tool only on its
  // standard input, followed by one line feed. When the removal before it had to be ended, the
  // removal runs once more first: a removal ended half way may have left the old item, and the
  // keychain is to end with the new item alone or with no new item, never with both. If that
  // one has to be ended too, the write is not started and ends as not in time.
  void storeLogin(std::string_view login, std::string_view password) noexcept;

  // Takes in the last run if it has ended, without waiting, so that it does not linger as a
  // zombie until the next run and its outcome is known; ends a write that has run past its
  // bound.
  void reapEndedRun() noexcept;

 private:
  enum class Kind { removal, write };
  struct Run {
    platform::StartedProcess process;
    Kind kind;
    KeychainRunOptions::Clock::time_point started;
  };
  enum class Ended { byItself, byTheBound };

  // Waits for the last run, bounded, ending it when it does not end by itself: a removal for
  // `removalBound` from now, a write until its own bound from its start.
  Ended finishLastRun(std::chrono::milliseconds removalBound);
  void start(Kind kind, const std::vector<std::string>& arguments,
             std::optional<std::string_view> standardInput);
  void ended(const Run& run, std::optional<int> status);
  void writeEnded(WriteOutcome outcome);
  void log(const std::string& line);

  platform::ProcessLauncher& launcher_;
  std::string toolPath_;
  std::string serverAddress_;
  KeychainRunOptions options_;
  // The run asked for last, while it may still be going on.
  std::optional<Run> lastRun_;
  // A write asked for whose outcome is still to be told, before its run has started.
  bool writeUntold_ = false;
};

}  // namespace credentials
