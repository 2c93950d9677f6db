#include "backends/workspace_xdg_open.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

namespace backends {
namespace {

// Waits for the process on a thread of its own, so that the caller never does. The thread
// takes no signals: they stay for the main thread, whose handlers expect them there.
void reapInBackground(std::shared_ptr<platform::ProcessLauncher> launcher,
                      platform::StartedProcess process) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  try {
    std::thread([launcher = std::move(launcher), process] {
      launcher->waitForExit(process);
    }).detach();
  } catch (const std::system_error&) {
    // Out of threads: the opener is left for the system to reap when the host ends, which
    // beats blocking the host until the browser is done.
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool isAbsoluteUrl(const std::string& text) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  if (!isAsciiLetter(text[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

XdgOpenWorkspace::XdgOpenWorkspace(std::shared_ptr<platform::ProcessLauncher> launcher,
                                   std::string opener)
    : launcher_(std::move(launcher)), opener_(std::move(opener)) {}

XdgOpenWorkspace::~XdgOpenWorkspace() {
  for (const auto& run : running_) reapInBackground(launcher_, run.process);
}

bool XdgOpenWorkspace::openURL(const std::string& url) {
  if (!isAbsoluteUrl(url)) return false;
  const auto process = launcher_->start(opener_, {url}, std::nullopt);
  if (!process) return false;
  running_.push_back({*process, url});
  return true;
}

std::vector<std::string> XdgOpenWorkspace::endedInFailure() {
  std::vector<std::string> failed;
  std::erase_if(running_, [&](const Running& run) {
    const auto status = launcher_->exitStatusWithin(run.process, std::chrono::milliseconds(0));
    if (!status) return false;
    if (*status != 0) failed.push_back(run.url);
    return true;
  });
  return failed;
}

}  // namespace backends
