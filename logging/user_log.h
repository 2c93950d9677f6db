// A program's log that is always there: one file for each program and user, in the user's state
// folder (user_state_folder.h), so that a member can send it when asked.
//
// The file keeps the last runs up to a size: each run is appended after an empty line, and when
// a run opens the file, the oldest runs are dropped until the earlier runs fit their share. A run
// itself writes up to its own share, then says once that the rest is not kept; so the file never
// grows beyond the two shares together. The file is mode 0600 in a folder of mode 0700, and is
// refused, as the log of --log is (log_file.h), when it is anything but a regular file of the
// user's own.
//
// No toolkit and no service behind it: the installer host and the print agent link it alike.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "logging/log_file.h"

namespace logging {

struct UserLogShares {
  std::size_t earlierRuns = 256 * 1024;
  std::size_t thisRun = 256 * 1024;
};

// Where the log of `program` is: "<program>.log" in the user's state folder.
std::filesystem::path userLogPath(std::string_view program);

class UserLog {
 public:
  // Opens the log of `program`, dropping its oldest runs as the shares ask. Throws LogOpenError
  // (a StateFolderError's words included) saying why it cannot be kept.
  static UserLog open(std::string_view program, UserLogShares shares = {});

  const std::filesystem::path& path() const { return path_; }
  int descriptor() const { return file_.descriptor(); }

  // Appends whole lines, as LogFile::append does, within this run's share.
  void append(std::string_view lines);

 private:
  UserLog(LogFile file, std::filesystem::path path, UserLogShares shares)
      : file_(std::move(file)), path_(std::move(path)), shares_(shares) {}

  LogFile file_;
  std::filesystem::path path_;
  UserLogShares shares_;
  std::size_t written_ = 0;
  bool cut_ = false;
};

}  // namespace logging
