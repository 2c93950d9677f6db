#include "credentials/print_server_item.h"

#include <utility>
#include <vector>

namespace credentials {
namespace {

constexpr const char* kItemLabel = "WENDIXPRINTER";

}  // namespace

PrintServerItem::PrintServerItem(platform::ProcessLauncher& launcher, std::string toolPath,
                                 std::string serverAddress)
    : launcher_(launcher),
      toolPath_(std::move(toolPath)),
      serverAddress_(std::move(serverAddress)) {}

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

void PrintServerItem::run(const std::vector<std::string>& arguments,
                          std::optional<std::string_view> standardInput) {
  // A removal still running when the item is written could take the new item away, and a write
  // still running could bring back an item just removed.
  if (lastRun_) launcher_.waitForExit(*std::exchange(lastRun_, std::nullopt));
  lastRun_ = launcher_.start(toolPath_, arguments, standardInput);
}

}  // namespace credentials
