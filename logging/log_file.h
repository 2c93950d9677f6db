// A log file this process appends whole lines to, opened so that no one else's file, no FIFO and
// no device can take the log's place.
//
// The name is opened without following a symbolic link (which could lead into someone else's
// file) and without blocking (a FIFO with no reader would hold the program for ever); what was
// opened is then looked at through its descriptor, so that nothing can be swapped in between the
// check and the use: it must be a regular file of this user's own.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace logging {

class LogOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LogFile {
 public:
  // Appends to the file at `path`, created with mode 0600. Throws LogOpenError saying why the
  // file cannot be the log.
  static LogFile open(const std::string& path);
  // The same for the file `name` in the folder open at `folder`; `shownPath` names it in errors.
  // An existing file's mode is narrowed to 0600.
  static LogFile openPrivateIn(int folder, const std::string& name, const std::string& shownPath);
  // Standard error, left open.
  static LogFile standardError();

  ~LogFile();
  LogFile(LogFile&& other) noexcept;
  LogFile& operator=(LogFile&& other) noexcept;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  int descriptor() const { return descriptor_; }

  // Appends `bytes` (whole lines) in one write, so that two writers' lines never mix within a
  // line. A failed or short write (a full disk) is dropped and not resumed: the log never stops
  // the program, and another writer's line cannot land inside this one.
  void append(std::string_view bytes) const;

 private:
  LogFile(int descriptor, bool owned) : descriptor_(descriptor), owned_(owned) {}

  int descriptor_ = -1;
  bool owned_ = false;
};

}  // namespace logging
