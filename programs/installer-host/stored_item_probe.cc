/*
 * Runs the keychain tool as a child process and turns its exit status into one of three answers. A
 * failed start, a run longer than the bound and a status other than the two named here are
 * reported as unknown, never as absent.
 */
#include "programs/installer-host/stored_item_probe.h"

#include "backends/process_posix_spawn.h"

namespace installer_host {
namespace {

// keychain-tool's exit statuses: 0 found, 44 no item with the label.
constexpr int kFound = 0;
constexpr int kNoItem = 44;

}  // namespace

host::StoredItem probeStoredItem(const std::string& keychainTool, std::chrono::milliseconds bound) {
  backends::PosixSpawnLauncher launcher;
  const auto process =
      launcher.start(keychainTool, {"find-internet-password", "-l", "WENDIXPRINTER"}, std::nullopt);
  if (!process) return host::StoredItem::unknown;
  const auto status = launcher.exitStatusWithin(*process, bound);
  // No status within the bound means the child may still be running, so it is terminated before
  // returning.
  if (!status) {
    launcher.terminate(*process, std::chrono::milliseconds(500));
    return host::StoredItem::unknown;
  }
  if (*status == kFound) return host::StoredItem::present;
  if (*status == kNoItem) return host::StoredItem::absent;
  return host::StoredItem::unknown;
}

}  // namespace installer_host
