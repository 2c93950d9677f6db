#include "backends/process_posix_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <thread>
#include <utility>

extern char** environ;

namespace backends {
namespace {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

class FileActions {
 public:
  FileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() {
    if (ok_) posix_spawn_file_actions_destroy(&actions_);
  }

  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ok_ = false;
};

class Attributes {
 public:
  Attributes() { ok_ = posix_spawnattr_init(&attributes_) == 0; }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  ~Attributes() {
    if (ok_) posix_spawnattr_destroy(&attributes_);
  }

  bool ok() const { return ok_; }
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
  bool ok_ = false;
};

// The child's standard input is filled completely before the child exists, and the writing end
// is closed before it starts: the bytes then wait in the pipe, the child reads them when it
// likes and finds the end of input after them. So starting never waits for the child, however
// slowly it reads or if it never does, and no writer (a thread, a helper process, a descriptor
// kept for later) outlives the call with a copy of the bytes. The pipe is grown to hold them
// all; the system allows up to /proc/sys/fs/pipe-max-size (a mebibyte by default), far more
// than a password. Input that does not fit is refused rather than handed over in part.
//
// Returns the reading end, or nothing when the bytes could not all be put in.
UniqueFd pipeHolding(std::string_view bytes) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {};
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);

  const int capacity = ::fcntl(writeEnd.get(), F_GETPIPE_SZ);
  if (capacity < 0) return {};
  if (bytes.size() > static_cast<std::size_t>(capacity)) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return {};
    if (::fcntl(writeEnd.get(), F_SETPIPE_SZ, static_cast<int>(bytes.size())) < 0) return {};
  }
  // Only the writing end is non-blocking, so that a full pipe fails here instead of hanging;
  // the child's end keeps ordinary blocking reads.
  if (::fcntl(writeEnd.get(), F_SETFL, O_NONBLOCK) != 0) return {};

  while (!bytes.empty()) {
    const ssize_t written = ::write(writeEnd.get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return {};
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return readEnd;
}

// The C strings handed to the program end at the first NUL: a text holding one would reach it cut
// short, as another account or another file.
bool holdsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// Reaps the process if it has ended; true then. A process that is not our child (any more) has
// been reaped already, by whoever took it.
bool reapIfEnded(pid_t pid) {
  for (;;) {
    int status = 0;
    const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped < 0 && errno == EINTR) continue;
    return reaped != 0;
  }
}

}  // namespace

std::optional<platform::StartedProcess> PosixSpawnLauncher::start(
    const std::string& path, const std::vector<std::string>& arguments,
    std::optional<std::string_view> standardInput) {
  if (holdsNul(path) || std::any_of(arguments.begin(), arguments.end(), holdsNul)) {
    return std::nullopt;
  }
  UniqueFd inputEnd;
  if (standardInput) {
    inputEnd = pipeHolding(*standardInput);
    if (!inputEnd.valid()) return std::nullopt;
  }

  FileActions actions;
  if (!actions.ok()) return std::nullopt;
  // dup2 onto descriptor 0 also clears close-on-exec when the pipe already is descriptor 0.
  const bool inputSet =
      inputEnd.valid()
          ? posix_spawn_file_actions_adddup2(actions.get(), inputEnd.get(), STDIN_FILENO) == 0
          : posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY,
                                             0) == 0;
  if (!inputSet ||
      posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0) !=
          0 ||
      posix_spawn_file_actions_adddup2(actions.get(), STDOUT_FILENO, STDERR_FILENO) != 0 ||
      // Descriptors that the host or its libraries opened without close-on-exec stay out.
      posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1) != 0) {
    return std::nullopt;
  }

  // Handlers the host ignores or blocks (SIGPIPE, say) would otherwise stay so in the child.
  Attributes attributes;
  sigset_t allSignals;
  sigset_t noSignals;
  sigfillset(&allSignals);
  sigemptyset(&noSignals);
  if (!attributes.ok() ||
      posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) !=
          0 ||
      posix_spawnattr_setsigdefault(attributes.get(), &allSignals) != 0 ||
      posix_spawnattr_setsigmask(attributes.get(), &noSignals) != 0) {
    return std::nullopt;
  }

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // The C library reports a failed exec here and reaps the child it made for it.
  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), actions.get(), attributes.get(), argv.data(), environ) != 0) {
    return std::nullopt;
  }
  return platform::StartedProcess{pid};
}

void PosixSpawnLauncher::waitForExit(const platform::StartedProcess& process) {
  int status = 0;
  while (::waitpid(static_cast<pid_t>(process.id), &status, 0) < 0 && errno == EINTR) {
  }
}

// Looks again and again, at first often and then every 20 ms: waitpid has no time-out, and this
// way neither a signal handler nor a descriptor of the caller's is involved.
bool PosixSpawnLauncher::waitForExitWithin(const platform::StartedProcess& process,
                                           std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto pid = static_cast<pid_t>(process.id);
  const auto deadline = Clock::now() + timeout;
  auto pause = std::chrono::microseconds(500);
  for (;;) {
    if (reapIfEnded(pid)) return true;
    const auto now = Clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(20));
  }
}

// Until it has been reaped the process id stays ours, even once the process has ended, so the
// signals can never reach another process that took the id over.
void PosixSpawnLauncher::terminate(const platform::StartedProcess& process,
                                   std::chrono::milliseconds grace) {
  const auto pid = static_cast<pid_t>(process.id);
  ::kill(pid, SIGTERM);
  if (waitForExitWithin(process, grace)) return;
  ::kill(pid, SIGKILL);
  waitForExit(process);
}

}  // namespace backends
