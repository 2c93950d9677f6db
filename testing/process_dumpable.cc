#include "testing/process_dumpable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace testing_support {
namespace {

constexpr const char* kNobody = "65534";

// The effective user of the process, from its status file, which anyone may read.
std::optional<uid_t> effectiveUser(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Uid:", 0) != 0) continue;
    std::istringstream fields(line.substr(4));
    uid_t real = 0;
    uid_t effective = 0;
    if (fields >> real >> effective) return effective;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> asUnprivilegedUser(std::vector<std::string> argv) {
  if (::geteuid() != 0) return argv;
  // setpriv changes the user and then runs the program in its own place, under the same id.
  argv.insert(argv.begin(), {"/usr/bin/setpriv", std::string("--reuid=") + kNobody,
                             std::string("--regid=") + kNobody, "--clear-groups", "--"});
  return argv;
}

bool becomesNonDumpable(pid_t pid, std::chrono::milliseconds wait) {
  // The folder itself keeps its owner; the files in it follow the process's state.
  const std::string status = "/proc/" + std::to_string(pid) + "/status";
  const auto deadline = std::chrono::steady_clock::now() + wait;
  do {
    struct stat owner {};
    const auto user = effectiveUser(pid);
    if (::stat(status.c_str(), &owner) == 0 && user && *user != 0 && owner.st_uid == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

}  // namespace testing_support
