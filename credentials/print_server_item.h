// The print server's item in the user's keychain: its removal and its writing, each by a run of
// the keychain tool in a process of its own.
//
// Runs take effect one at a time in the order asked for: each waits for the run asked for
// before it to end, which is the only waiting done here, and never for itself. Nothing that
// goes wrong (a tool that cannot be started, a keychain that is locked or absent, a tool that
// fails) is reported: the caller carries on as if the run had succeeded.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_launcher.h"

namespace credentials {

class PrintServerItem {
 public:
  // `toolPath` is the keychain tool, `serverAddress` the print server the item is stored for.
  PrintServerItem(platform::ProcessLauncher& launcher, std::string toolPath,
                  std::string serverAddress);

  // Starts the removal of every item labelled "WENDIXPRINTER".
  void removeStoredItem() noexcept;

  // Starts the writing of the item for `login`. The password reaches the tool only on its
  // standard input; no copy of it is made here.
  void storeLogin(std::string_view login, std::string_view password) noexcept;

 private:
  void run(const std::vector<std::string>& arguments,
           std::optional<std::string_view> standardInput);

  platform::ProcessLauncher& launcher_;
  std::string toolPath_;
  std::string serverAddress_;
  // The run asked for last, while it may still be going on.
  std::optional<platform::StartedProcess> lastRun_;
};

}  // namespace credentials
