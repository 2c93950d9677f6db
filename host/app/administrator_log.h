// The administrator's log: one line per step of the installer, each after a time stamp, written
// to the per-user log that is always there (logging/user_log.h) and to the file of --log FILE.
//
// Every destination follows the rules of logging/log_file.h: a regular file of the user's own,
// never reached through a symbolic link, created with mode 0600, written a whole line at a time,
// so that two installers appending to the same file never interleave within a line.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logging/log_file.h"
#include "logging/user_log.h"

namespace host {

using LogOpenError = logging::LogOpenError;

class AdministratorLog {
 public:
  // A log that writes nowhere until a destination is added.
  AdministratorLog() = default;
  // The file `path` alone; "-" is standard error. Throws LogOpenError saying why the file cannot
  // be opened.
  static AdministratorLog open(const std::string& path);

  void add(logging::LogFile file);
  void add(logging::UserLog log);

  // The per-user log's file, when one was added.
  std::optional<std::filesystem::path> userLogPath() const;

  // "2026-12-19T02:54:29.123Z line" in every destination (logging/log_line.h). A failed write is
  // dropped: the log never stops the installer.
  void write(std::string_view line) const;
  void write(std::string_view line, std::chrono::system_clock::time_point when) const;

  // A sink for Installer::setLog; valid while this object lives.
  std::function<void(std::string_view)> sink() const;

  // From now on a quit signal leaves "installer-host ends by signal ..." in every destination
  // (logging/closing_line.h); this object must then live until the process ends.
  void leaveClosingLineOnQuitSignals() const;

 private:
  std::vector<logging::LogFile> files_;
  // Counts what this run wrote, to keep within its share.
  mutable std::optional<logging::UserLog> userLog_;
};

}  // namespace host
