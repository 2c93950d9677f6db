/*
 * Decides at login whether the installer shows, and afterwards records how its window ended. The
 * two halves meet in the first-login record: what recordWindowEnding writes, showsAtThisLogin
 * reads at a later login.
 */
#include "programs/installer-host/first_login_run.h"

#include <chrono>
#include <string>

#include "build_settings/build_settings.h"
#include "host/app/first_login.h"
#include "host/app/first_login_state.h"
#include "logging/log_line.h"
#include "programs/installer-host/stored_item_probe.h"

namespace installer_host {

bool showsAtThisLogin(const host::AdministratorLog& log) {
  const auto record = host::readFirstLoginRecord();
  // The keychain probe is handed over as a function, not as a result, so the tool runs only if
  // firstLoginAnswer calls it.
  const auto answer = host::firstLoginAnswer(INSTALLER_HOST_FIRST_LOGIN_AUTOSTART != 0, record, [] {
    return probeStoredItem(std::string(build_settings::keychainToolPath));
  });
  const bool shows = answer == host::FirstLoginAnswer::ask;
  log.write(std::string(shows ? "first login: the installer shows: "
                              : "first login: the installer does not show: ") +
            host::firstLoginReason(answer, record));
  return shows;
}

void recordWindowEnding(const host::AdministratorLog& log, bool shown, int exitStatus) {
  const auto ending = host::windowEndingOf(exitStatus);
  // A window never shown, or a status that maps to no ending, leaves the record untouched.
  if (!shown || !ending) return;
  if (!host::writeFirstLoginRecord(
          {*ending, logging::timeStampOf(std::chrono::system_clock::now())})) {
    log.write(
        "first login: the state file cannot be written; the installer shows again at the next "
        "login");
    // Returns here so that the log does not also claim that the installer no longer shows.
    return;
  }
  log.write(*ending == host::WindowEnding::closedFromSummary
                ? "first login: the member closed the installer from its summary; it no longer "
                  "shows at login"
                : "first login: the member quit the installer; it no longer shows at login");
}

}  // namespace installer_host
