// Test support for the print agent, as root: a network of the test's own with the print
// server's address on its loopback interface, and in it the print server (PrivatePrintServer on
// that address and the build's port), the spooler (PrivateSpooler, announcing its changes on the
// print server's private system bus) and a private keychain, every client started afterwards
// pointed at them (CUPS_SERVER, DBUS_SYSTEM_BUS_ADDRESS, DBUS_SESSION_BUS_ADDRESS).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "testing/private_keychain.h"
#include "testing/private_spooler.h"

namespace testing_support {

// Moves this process (and every child it starts from now on) into a network of its own whose
// loopback interface also has `address`. False, with why, when it cannot (not root, no `ip`).
bool enterPrivateNetwork(const std::string& address, std::string& why);

// Why the print agent's tests cannot run here; empty when they can.
std::string printWorldUnavailable();

class PrintWorld {
 public:
  // The print server on `port` takes `accounts`; the spooler starts now or when start() is
  // called on it.
  PrintWorld(int port, std::vector<PrintServerAccount> accounts, bool spoolerRunning = true);
  ~PrintWorld();
  PrintWorld(const PrintWorld&) = delete;
  PrintWorld& operator=(const PrintWorld&) = delete;

  PrivatePrintServer& server() { return *server_; }
  PrivateSpooler& spooler() { return *spooler_; }

  // The jobs the print server has printed: it keeps each one's document, named after the job's
  // number ("3-page.pdf"), with files of its own beside it.
  std::size_t printedJobs() const;

 private:
  std::unique_ptr<PrivatePrintServer> server_;
  std::unique_ptr<PrivateSpooler> spooler_;
  std::unique_ptr<PrivateKeychain> keychain_;
};

// A one-page PDF in `folder`, readable by the spooler: the print server takes it as it is, so
// that no filter is on the way.
std::string writeOnePagePdf(const std::string& folder);

}  // namespace testing_support
