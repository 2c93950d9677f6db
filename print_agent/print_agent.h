// The print agent's rules: which jobs get the stored login, which queues get an item for GTK's
// print dialog, and when the member is told that the login was refused.
//
// Each sync() brings the keychain's queue items and the member's held jobs up to date with the
// keychain and the spooler as they are now; the program calls it at start, on each of their
// signals and on a slow timer. Only the organisation's queues whose device is the print
// server's address as this build names it get anything: a queue of the same name that points
// elsewhere gets neither the login nor an item.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "print_agent/agent_services.h"

namespace print_agent {

struct AgentQueue {
  std::string name;
  // ipps://ADDRESS:PORT/PATH on the print server.
  std::string deviceUri;
};

// The address GTK's print dialog gives a local queue and looks its item up by:
// ipp://localhost:PORT/printers/QUEUE, with the port the spooler's clients use (ippPort()).
std::string localQueueUri(const std::string& queue, int ippPort);

class PrintAgent {
 public:
  // `serverAddress` is the print server's, as the pane stores it in its item's "server".
  PrintAgent(std::vector<AgentQueue> queues, std::string serverAddress, int ippPort,
             Spooler& spooler, Keychain& keychain, MemberNotice& notice, AgentLog& log);

  void sync();

 private:
  // The queues whose device is the print server's.
  std::vector<const AgentQueue*> trustedQueues();
  void keepQueueItems(const std::optional<queue_keychain::PaneLogin>& login,
                      const std::vector<const AgentQueue*>& queues);
  void authenticateHeldJobs(const queue_keychain::PaneLogin& login,
                            const std::vector<const AgentQueue*>& queues);
  void refused(const queue_keychain::PaneLogin& login, const std::string& queue, int jobId);
  // Logs `text` once until `key`'s text changes, so that a state that lasts is logged once.
  void logChange(const std::string& key, const std::string& text);

  std::vector<AgentQueue> queues_;
  std::string serverAddress_;
  int ippPort_;
  Spooler& spooler_;
  Keychain& keychain_;
  MemberNotice& notice_;
  AgentLog& log_;
  // For each job handed a login: which one (the pane item's identity).
  std::map<int, std::string> tried_;
  // The login the print server refused, and the one the member was told about.
  std::optional<std::string> refusedLogin_;
  std::optional<std::string> toldLogin_;
  std::map<std::string, std::string> lastLogged_;
};

}  // namespace print_agent
