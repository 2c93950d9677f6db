/*
 * Runs a child program with its standard streams bound to files in memory. runProgram fills the
 * input file before the spawn, waits for the child to end, then reads back what it wrote, so it
 * needs no thread or poll loop. The lookup in findOnPath is separate: runProgram leaves the search
 * to posix_spawnp.
 */
#include "testing/program_run.h"

#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testing_support {
namespace {

// Files in memory in place of pipes: the program can print as much as it likes before reading,
// and nothing has to be pumped while it runs.
class MemoryFile {
 public:
  // Close-on-exec drops this descriptor in the child, while the dup2 copies made for it lack the
  // flag and survive as its standard streams.
  explicit MemoryFile(const char* name) : fd_(::memfd_create(name, MFD_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("memfd_create failed");
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() { ::close(fd_); }

  int fd() const { return fd_; }

  // Loops because a write may take fewer bytes than offered. The rewind at the end matters: the
  // child's duplicate shares this file offset, so without it the child would find end of file at
  // once.
  void write(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) throw std::runtime_error("writing the program's input failed");
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    ::lseek(fd_, 0, SEEK_SET);
  }

  // pread keeps its own position, so the offset the child left at the end does not matter: 5000
  // bytes arrive as 4096, then 904, then 0 ends the loop.
  std::string contents() const {
    std::string bytes;
    char chunk[4096];
    for (off_t at = 0;;) {
      const ssize_t got = ::pread(fd_, chunk, sizeof chunk, at);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(got));
      at += got;
    }
    return bytes;
  }

 private:
  int fd_;
};

}  // namespace

std::string findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/" + name;
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

ProgramResult runProgram(const std::string& path, const std::vector<std::string>& arguments,
                         std::string_view input) {
  const MemoryFile in("stdin");
  const MemoryFile out("stdout");
  const MemoryFile err("stderr");
  in.write(input);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.fd(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.fd(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.fd(), STDERR_FILENO);

  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  // Reports failure by its return value, not through errno; on failure there is no child to wait
  // for.
  const int failed = posix_spawnp(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ProgramResult result;
  if (failed != 0) {
    result.err = "cannot start " + path;
    return result;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal keeps the default -1, and its output so far is still collected.
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  result.out = out.contents();
  result.err = err.contents();
  return result;
}

}  // namespace testing_support
