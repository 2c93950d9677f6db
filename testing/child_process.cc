/*
 * Starts a program on three pipes and lets a test feed it, read its lines and learn how it ended.
 * Output gathers in pending_ until readLine can cut a line from it. status_ stays empty until
 * waitForExit has collected the child, and signal, errorOutput and the destructor go by it: a
 * child that has ended but was not waited for still counts as running.
 */
#include "testing/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testing_support {
namespace {

// The result points into `texts`, which must stay alive and unchanged until the spawn; the null at
// the end marks where the list stops.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& extraEnv) {
  int in[2];
  int out[2];
  int err[2];
  // Close-on-exec keeps the original pipe ends out of the child; the copies dup2 makes lack the
  // flag and survive. Otherwise the child would hold the write end of its own input and never see
  // it end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  std::vector<std::string> args = argv;
  // An entry of extraEnv takes the place of the test's own of the same name: the C library's
  // getenv finds the first of two.
  const auto named = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string inherited = *entry;
    // The name is compared with its equals sign: "HOME=/tmp" replaces "HOME=/root" but leaves
    // "HOMEPAGE=x".
    const bool replaced =
        std::any_of(extraEnv.begin(), extraEnv.end(),
                    [&](const std::string& extra) { return named(extra) == named(inherited); });
    if (!replaced) env.push_back(inherited);
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  auto argPointers = pointers(args);
  auto envPointers = pointers(env);
  const int spawned = posix_spawn(&pid_, args.at(0).c_str(), &actions, nullptr, argPointers.data(),
                                  envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end of the output pipes, reading them would never reach the
  // end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  stdin_ = in[1];
  stdout_ = out[0];
  stderr_ = err[0];
  // A child that stops reading must fail the test, not kill it.
  ::signal(SIGPIPE, SIG_IGN);
  if (spawned != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv.at(0));
  }
}

ChildProcess::~ChildProcess() {
  // A collected child's number may already belong to another process, so it is not signalled
  // again.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {stdin_, stdout_, stderr_}) {
    if (fd >= 0) close(fd);
  }
}

bool ChildProcess::writeInput(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // A pipe may take only part of the text, so the rest is offered again.
    const auto n = write(stdin_, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void ChildProcess::closeInput() {
  if (stdin_ >= 0) close(stdin_);
  // Keeps the destructor from closing a number that may have been reused since.
  stdin_ = -1;
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    // One read can bring several lines: after "a\nb\n" the first call returns "a" and the next
    // finds "b" here without reading.
    const auto end = pending_.find('\n');
    if (end != std::string::npos) {
      auto line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd ready{stdout_, POLLIN, 0};
    // A timeout or an interruption goes back to the deadline check, which decides whether to give
    // up.
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const auto n = read(stdout_, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string ChildProcess::errorOutput() {
  if (!status_) return "(unread: the process is still running)";
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(stderr_, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

void ChildProcess::signal(int number) {
  if (pid_ > 0 && !status_) kill(pid_, number);
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds wait) {
  // Looks at least once, so a wait of zero tells whether the process has ended.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!status_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // A child can be collected only once, so its status is kept for later calls.
      status_ = status;
    } else if (std::chrono::steady_clock::now() >= deadline) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return status_;
}

int ChildProcess::exitCode(std::chrono::milliseconds wait) {
  const auto status = waitForExit(wait);
  // A child ended by a signal gives -1, which no normal exit code (0 to 255) can be.
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

}  // namespace testing_support
