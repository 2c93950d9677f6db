// The print server's item in the user's keychain: its removal and its writing, each by a run of
// the keychain tool in a process of its own.
//
// Runs take effect one at a time in the order asked for: each waits for the run asked for
// before it to end, and never for itself. That wait is bounded: a run still going after it is
// ended, so that a hung tool holds the installer up for a while, not for ever, and the order
// still holds. Nothing that goes wrong (a tool that cannot be started, a keychain that is locked
// or absent, a tool that fails or hangs) is reported: the caller carries on as if the run had
// succeeded.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_launcher.h"

namespace credentials {

struct KeychainRunTiming {
  // How long a run waits for the one before it, and how long the item, when it goes away, waits
  // for the last one.
  std::chrono::milliseconds previousRun = std::chrono::seconds(15);
  // Between asking a hung run to end and forcing it to.
  std::chrono::milliseconds grace = std::chrono::seconds(2);
};

class PrintServerItem {
 public:
  // `toolPath` is the keychain tool, `serverAddress` the print server the item is stored for.
  PrintServerItem(platform::ProcessLauncher& launcher, std::string toolPath,
                  std::string serverAddress, KeychainRunTiming timing = {});
  // Waits, bounded as a run waits for the one before it, for the last run to end, so that a
  // host quitting right after a write leaves the item written. A run still going then is left
  // to finish on its own.
  ~PrintServerItem();
  PrintServerItem(const PrintServerItem&) = delete;
  PrintServerItem& operator=(const PrintServerItem&) = delete;

  // Starts the removal of every item labelled "WENDIXPRINTER".
  void removeStoredItem() noexcept;

  // Starts the writing of the item for `login`. The password reaches the tool only on its
  // standard input; no copy of it is made here.
  void storeLogin(std::string_view login, std::string_view password) noexcept;

  // Reaps the last run if it has ended, without waiting, so that it does not linger as a zombie
  // until the next run.
  void reapEndedRun() noexcept;

 private:
  void run(const std::vector<std::string>& arguments,
           std::optional<std::string_view> standardInput);

  platform::ProcessLauncher& launcher_;
  std::string toolPath_;
  std::string serverAddress_;
  KeychainRunTiming timing_;
  // The run asked for last, while it may still be going on.
  std::optional<platform::StartedProcess> lastRun_;
};

}  // namespace credentials
