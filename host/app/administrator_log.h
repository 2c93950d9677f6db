// The administrator's log (installer-host --log FILE): one line per step of the installer, each
// after a time stamp, appended to a file or written to standard error.
//
// The file is the user's alone (created with mode 0600), is never reached through a symbolic
// link (which could lead into someone else's file), and is written a whole line at a time, so
// that two installers appending to the same file never interleave within a line.
#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

class LogOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AdministratorLog {
 public:
  // "-" is standard error. Throws LogOpenError saying why the file cannot be opened.
  static AdministratorLog open(const std::string& path);

  // Writes to a descriptor opened elsewhere (another module's), left open; -1 writes nothing.
  explicit AdministratorLog(int descriptor) : descriptor_(descriptor) {}
  ~AdministratorLog();
  AdministratorLog(AdministratorLog&& other) noexcept;
  AdministratorLog& operator=(AdministratorLog&&) = delete;
  AdministratorLog(const AdministratorLog&) = delete;

  int descriptor() const { return descriptor_; }

  // "2026-12-19T02:54:29.123Z line", the line on one line of its own (a control character in it
  // is shown as a visible placeholder), then a line feed. A failed write is dropped: the log never
  // stops the installer.
  void write(std::string_view line) const;
  void write(std::string_view line, std::chrono::system_clock::time_point when) const;

  // A sink for Installer::setLog; valid while this object lives.
  std::function<void(std::string_view)> sink() const;

 private:
  AdministratorLog(int descriptor, bool owned) : descriptor_(descriptor), owned_(owned) {}

  int descriptor_ = -1;
  bool owned_ = false;
};

}  // namespace host
