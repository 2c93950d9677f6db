#include "credentials/print_server_item.h"

#include <utility>
#include <vector>

namespace credentials {
namespace {

constexpr const char* kItemLabel = "WENDIXPRINTER";

}  // namespace

PrintServerItem::PrintServerItem(platform::ProcessLauncher& launcher, std::string toolPath,
                                 std::string serverAddress, KeychainRunTiming timing)
    : launcher_(launcher),
      toolPath_(std::move(toolPath)),
      serverAddress_(std::move(serverAddress)),
      timing_(timing) {}

PrintServerItem::~PrintServerItem() {
  try {
    if (lastRun_) launcher_.waitForExitWithin(*lastRun_, timing_.previousRun);
  } catch (...) {
    // Nothing is left to keep in order; the host goes on ending.
  }
}

void PrintServerItem::removeStoredItem() noexcept {
  try {
    run({"delete-internet-password", "-l", kItemLabel}, std::nullopt);
  } catch (...) {
    // Out of memory, or a launcher failing its own way: the same as a tool that cannot start.
  }
}

void PrintServerItem::storeLogin(std::string_view login, std::string_view password) noexcept {
  try {
    // The trusted applications are the ones that let the network-authentication agent read the
    // item; the empty last entry is passed on as it is.
    run(
        {
            "add-internet-password",
            "-a",
            std::string(login),
            "-D",
            "Network Password",
            "-T",
            "/System/Library/CoreServices/NetAuthAgent.app",
            "-l",
            kItemLabel,
            "-T",
            "/System/Library/CoreServices/NetAuthAgent.app/Contents/MacOS/NetAuthSysAgent",
            "-T",
            "group://NetAuth",
            "-T",
            "",
            "-s",
            serverAddress_,
            // The password follows on standard input.
            "-w",
        },
        password);
  } catch (...) {
    // As for the removal: dropped like a tool that cannot start.
  }
}

void PrintServerItem::reapEndedRun() noexcept {
  try {
    if (lastRun_ && launcher_.waitForExitWithin(*lastRun_, std::chrono::milliseconds(0))) {
      lastRun_.reset();
    }
  } catch (...) {
    // Looked at again next time, or waited for before the next run.
  }
}

void PrintServerItem::run(const std::vector<std::string>& arguments,
                          std::optional<std::string_view> standardInput) {
  // A removal still running when the item is written could take the new item away, and a write
  // still running could bring back an item just removed. A run that is ended here has had far
  // longer than a keychain tool ever needs.
  if (lastRun_) {
    const auto previous = *std::exchange(lastRun_, std::nullopt);
    if (!launcher_.waitForExitWithin(previous, timing_.previousRun)) {
      launcher_.terminate(previous, timing_.grace);
    }
  }
  lastRun_ = launcher_.start(toolPath_, arguments, standardInput);
}

}  // namespace credentials
