// What the print agent works with, as interfaces: the local spooler, the session's keychain, the
// member's desktop and the agent's log. The program gives it the real ones; tests in-memory ones.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printing/held_jobs.h"
#include "queue_keychain/queue_keychain.h"

namespace print_agent {

class Spooler {
 public:
  virtual ~Spooler() = default;
  // As printing::deviceUriOf, memberJobs and authenticateJob.
  virtual std::optional<std::string> deviceUri(const std::string& queue) = 0;
  virtual std::optional<std::vector<printing::MemberJob>> memberJobs(const std::string& queue) = 0;
  virtual std::string authenticate(const std::string& queue, int jobId, std::string_view login,
                                   std::string_view password) = 0;
};

// As queue_keychain::Keychain, for one print server; each call may throw
// queue_keychain::KeychainUnavailable.
class Keychain {
 public:
  virtual ~Keychain() = default;
  virtual std::optional<queue_keychain::PaneLogin> paneLogin() = 0;
  // Calls `use` with the password of that login, which is valid only during the call.
  virtual void withPanePassword(const queue_keychain::PaneLogin& login,
                                const std::function<void(std::string_view)>& use) = 0;
  virtual std::vector<queue_keychain::QueueItem> queueItems() = 0;
  virtual void addQueueItem(const queue_keychain::QueueItem& item, std::string_view password) = 0;
  virtual void removeQueueItems() = 0;
};

// Tells the member that the print server refused the stored login, offering to open the
// installer.
class MemberNotice {
 public:
  virtual ~MemberNotice() = default;
  virtual void loginRefused() = 0;
};

// One line of the agent's log; never a password.
class AgentLog {
 public:
  virtual ~AgentLog() = default;
  virtual void line(std::string_view text) = 0;
};

}  // namespace print_agent
