// Test support: whether a process has made itself non-dumpable, as seen from outside.
//
// The kernel hands the files in /proc/PID of a process that is not dumpable (its status, its
// descriptors, its memory) to root, whatever user runs it. That only shows for a process that
// runs as another user than root, so a test that runs as root starts the program as an
// unprivileged one.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// `argv` as it is, or, when the test runs as root, prefixed so that it runs as the user nobody.
std::vector<std::string> asUnprivilegedUser(std::vector<std::string> argv);

// The files a program run by asUnprivilegedUser needs, where that user can read them. The build
// tree may sit in a folder that only root may enter (a clone in a mktemp -d folder, root's home
// folder, a home folder of mode 0750): when the test runs as root, each file or folder asked for
// is copied into a fresh folder that every user may read and enter, removed with this object.
// Otherwise nothing is copied. Throws std::runtime_error when a copy cannot be made.
class ReadableCopies {
 public:
  ReadableCopies();
  ~ReadableCopies();
  ReadableCopies(const ReadableCopies&) = delete;
  ReadableCopies& operator=(const ReadableCopies&) = delete;

  // The path to run or read `original` (a file or a folder, copied whole) by: the original, or
  // its copy, which keeps the original's name in a folder of its own.
  std::string of(const std::filesystem::path& original);

 private:
  std::filesystem::path folder_;  // empty when nothing is copied
  int copies_ = 0;
};

// True once the process runs `program` (a path), by the name the kernel gives it, within `wait`.
// Wait for it before looking at whether the process is dumpable: setpriv, which
// asUnprivilegedUser puts in front, is not dumpable for a moment between taking the user and
// starting the program.
bool startsRunning(pid_t pid, const std::string& program, std::chrono::milliseconds wait);

// True once /proc/PID/status belongs to root while the process runs as another user; false when
// that has not happened within `wait`.
bool becomesNonDumpable(pid_t pid, std::chrono::milliseconds wait);

}  // namespace testing_support
