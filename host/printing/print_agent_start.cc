#include "host/printing/print_agent_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace host_printing {
namespace {

// The value of NAME in a process's environment, or nothing.
std::optional<std::string> environmentValue(const std::filesystem::path& process,
                                            const std::string& name) {
  std::ifstream in(process / "environ", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), {});
  const std::string prefix = name + "=";
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = std::min(all.find('\0', at), all.size());
    if (all.compare(at, prefix.size(), prefix) == 0) {
      return all.substr(at + prefix.size(), end - at - prefix.size());
    }
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace

bool agentRuns(const std::filesystem::path& agent) {
  std::error_code error;
  const auto wanted = std::filesystem::canonical(agent, error);
  if (error) return false;
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const uid_t me = ::getuid();
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    struct stat status {};
    if (::stat(entry.path().c_str(), &status) != 0 || status.st_uid != me) continue;
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path() / "exe", unreadable) != wanted) continue;
    if (!bus || environmentValue(entry.path(), "DBUS_SESSION_BUS_ADDRESS") == std::string(bus)) {
      return true;
    }
  }
  return false;
}

std::string startAgentUnlessRunning(const std::filesystem::path& agent) {
  if (agentRuns(agent)) return {};
  if (::access(agent.c_str(), X_OK) != 0) {
    return agent.string() + " cannot be run: " + std::strerror(errno);
  }
  // Everything the children need is made before fork: after it, only calls that are safe in a
  // child of a threaded process.
  const std::string path = agent.string();
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nothing < 0) return std::string("/dev/null cannot be opened: ") + std::strerror(errno);
  const pid_t child = ::fork();
  if (child < 0) {
    const std::string why = std::string("fork: ") + std::strerror(errno);
    ::close(nothing);
    return why;
  }
  if (child == 0) {
    // The intermediate child ends at once: the agent is nobody's child of the installer's, and
    // in a session of its own no signal of the installer's terminal reaches it.
    ::setsid();
    if (::fork() != 0) ::_exit(0);
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(nothing, STDOUT_FILENO);
    ::dup2(nothing, STDERR_FILENO);
    ::close_range(3, ~0U, 0);
    ::execv(path.c_str(), argv);
    ::_exit(127);
  }
  ::close(nothing);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return {};
}

}  // namespace host_printing
