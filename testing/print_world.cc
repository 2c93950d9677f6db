/*
 * Builds the surroundings of the print agent's tests and takes them down again. PrintWorld starts
 * the print server first, then the spooler that announces on the server's bus, then the keychain,
 * and its destructor goes the other way. The addresses travel through the environment, which
 * belongs to the whole process, so two PrintWorlds alive at once would overwrite each other's.
 */
#include "testing/print_world.h"

#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "testing/program_run.h"

namespace testing_support {

// unshare moves only the calling thread, so this belongs before the process starts others.
bool enterPrivateNetwork(const std::string& address, std::string& why) {
  if (::unshare(CLONE_NEWNET) != 0) {
    why = "unshare(CLONE_NEWNET) failed";
    return false;
  }
  const auto up = runProgram("ip", {"link", "set", "lo", "up"});
  const auto added = runProgram("ip", {"addr", "add", address + "/32", "dev", "lo"});
  // By now the process has left its old network; a failure here does not bring it back.
  if (up.exitStatus != 0 || added.exitStatus != 0) {
    why = "ip: " + up.err + added.err;
    return false;
  }
  return true;
}

std::string printWorldUnavailable() {
  if (::geteuid() != 0) return "the spooler hands logins to its backends only when it runs as root";
  if (!std::filesystem::exists("/usr/sbin/cupsd") ||
      !std::filesystem::exists("/usr/sbin/ippeveprinter")) {
    return "cupsd or ippeveprinter is not installed";
  }
  if (!PrivateKeychain::available()) return "gnome-keyring-daemon is not installed";
  return {};
}

PrintWorld::PrintWorld(int port, std::vector<PrintServerAccount> accounts, bool spoolerRunning) {
  server_ = std::make_unique<PrivatePrintServer>(port, std::move(accounts));
  // The spooler announces its changes on the system bus: the print server's private one.
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + server_->folder() + "/system_bus").c_str(),
           1);
  spooler_ = std::make_unique<PrivateSpooler>(spoolerRunning);
  ::setenv("CUPS_SERVER", spooler_->socketPath().c_str(), 1);
  keychain_ = std::make_unique<PrivateKeychain>();
}

PrintWorld::~PrintWorld() {
  keychain_.reset();
  spooler_.reset();
  server_.reset();
  ::unsetenv("CUPS_SERVER");
  ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

std::size_t PrintWorld::printedJobs() const {
  std::set<std::string> jobs;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(server_->spoolFolder(), ignored)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.find('-') != std::string::npos) {
      // "3-page.pdf" gives "3". The set counts a job with several documents once, and a folder
      // that cannot be read gives 0.
      jobs.insert(name.substr(0, name.find('-')));
    }
  }
  return jobs.size();
}

std::string writeOnePagePdf(const std::string& folder) {
  const std::string path = folder + "/page.pdf";
  // The unnamed stream closes at the end of this statement, so the document is written out before
  // the path is handed on.
  std::ofstream(path) << "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                         "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                         "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
                         "trailer<</Root 1 0 R>>\n%%EOF\n";
  ::chmod(path.c_str(), 0644);
  return path;
}

}  // namespace testing_support
