/*
 * Starts the opener for an address and learns of its end from a pidfd, which becomes readable when
 * the process exits. Each watched opener has a Running entry; its notifier calls finished() from
 * the event loop, which reaps the process and drops the entry. Failures to start and failures at
 * the end both reach the handler through failed().
 */
#include "host/desktop/desktop_workspace.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "backends/workspace_xdg_open.h"

extern char** environ;

namespace host::desktop {

// Does not close its descriptor itself: finished() or the workspace's destructor does.
struct DesktopWorkspace::Running {
  pid_t pid = -1;
  int pidfd = -1;
  std::string url;
  std::unique_ptr<QSocketNotifier> notifier;
};

namespace {

// The opener with the address, its standard streams on /dev/null; -1 when it cannot start.
pid_t startOpener(const std::string& opener, const std::string& url) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                     fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  }
  std::string program = opener;
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = -1;
  const int failure = posix_spawn(&pid, opener.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return failure == 0 ? pid : -1;
}

}  // namespace

DesktopWorkspace::DesktopWorkspace(std::string opener) : opener_(std::move(opener)) {}

DesktopWorkspace::~DesktopWorkspace() {
  for (const auto& run : running_) {
    // The notifier goes before its descriptor is closed, so that Qt never watches a closed or
    // reused number.
    run->notifier.reset();
    close(run->pidfd);
  }
}

bool DesktopWorkspace::openURL(const std::string& url) {
  // The opener receives a C string, so an embedded NUL would hand it a shorter address than the
  // one checked.
  if (url.find('\0') != std::string::npos || !backends::isAbsoluteUrl(url)) {
    failed(url);
    return false;
  }
  const pid_t pid = startOpener(opener_, url);
  if (pid < 0) {
    failed(url);
    return false;
  }
  auto run = std::make_unique<Running>();
  run->pid = pid;
  run->url = url;
  run->pidfd = int(syscall(SYS_pidfd_open, pid, 0));
  if (run->pidfd < 0) {
    // Without a pidfd the end cannot be watched: the opener is trusted to have done its part.
    return true;
  }
  run->notifier = std::make_unique<QSocketNotifier>(run->pidfd, QSocketNotifier::Read);
  // The entry lives on the heap, so this pointer stays valid when running_ grows and moves its
  // elements.
  auto* raw = run.get();
  QObject::connect(raw->notifier.get(), &QSocketNotifier::activated, raw->notifier.get(),
                   [this, raw] { finished(*raw); });
  running_.push_back(std::move(run));
  return true;
}

void DesktopWorkspace::finished(Running& run) {
  int status = 0;
  // WNOHANG keeps the event loop from blocking. A process that was not reaped, or that a signal
  // ended, counts as failed.
  const bool reaped = waitpid(run.pid, &status, WNOHANG) == run.pid;
  const bool succeeded = reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // Copied because the erasure below destroys run, and the address is needed after it.
  const auto url = run.url;
  // The notifier is the one calling: it goes once its signal has returned.
  run.notifier->setEnabled(false);
  // Released first, or erasing the entry would delete the notifier in the middle of its own
  // signal.
  run.notifier.release()->deleteLater();
  close(run.pidfd);
  std::erase_if(running_, [&run](const auto& entry) { return entry.get() == &run; });
  // Told last, when running_ is consistent again, so the handler may call openURL.
  if (!succeeded) failed(url);
}

void DesktopWorkspace::failed(const std::string& url) {
  if (failureHandler_) failureHandler_(url);
}

}  // namespace host::desktop
