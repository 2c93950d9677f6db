#include "testing/process_dumpable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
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

ReadableCopies::ReadableCopies() {
  if (::geteuid() != 0) return;
  std::string pattern =
      (std::filesystem::temp_directory_path() / "readable-copies-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  folder_ = pattern;
  std::filesystem::permissions(folder_, std::filesystem::perms(0755));
}

ReadableCopies::~ReadableCopies() {
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

std::string ReadableCopies::of(const std::filesystem::path& original) {
  namespace fs = std::filesystem;
  if (folder_.empty()) return original.string();
  const auto home = folder_ / std::to_string(++copies_);
  fs::create_directory(home);
  fs::permissions(home, fs::perms(0755));
  const auto copy = home / original.filename();
  fs::copy(original, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  // Everyone may read each file and enter each folder; what could be run still can be.
  const auto open = [](const fs::path& path) {
    const auto status = fs::symlink_status(path);
    if (fs::is_symlink(status)) return;
    auto add = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    if (fs::is_directory(status) ||
        (status.permissions() & fs::perms::owner_exec) != fs::perms::none) {
      add |= fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    }
    fs::permissions(path, add, fs::perm_options::add);
  };
  open(copy);
  if (fs::is_directory(copy)) {
    for (const auto& entry : fs::recursive_directory_iterator(copy)) open(entry.path());
  }
  return copy.string();
}

bool startsRunning(pid_t pid, const std::string& program, std::chrono::milliseconds wait) {
  // The kernel keeps the first 15 bytes of the file's name, and sets it once the program's
  // memory, and with it whether the process is dumpable, is in place.
  const auto name = std::filesystem::path(program).filename().string().substr(0, 15);
  const std::string comm = "/proc/" + std::to_string(pid) + "/comm";
  const auto deadline = std::chrono::steady_clock::now() + wait;
  do {
    std::ifstream in(comm);
    std::string running;
    if (std::getline(in, running) && running == name) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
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
