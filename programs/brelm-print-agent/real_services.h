// The print agent's services on the real spooler (libcups) and the session's keychain.
#pragma once

#include <memory>
#include <string>

#include "print_agent/agent_services.h"
#include "queue_keychain/queue_keychain.h"

namespace brelm_print_agent {

class CupsSpooler : public print_agent::Spooler {
 public:
  std::optional<std::string> deviceUri(const std::string& queue) override;
  std::optional<std::vector<printing::MemberJob>> memberJobs(const std::string& queue) override;
  std::string authenticate(const std::string& queue, int jobId, std::string_view login,
                           std::string_view password) override;
};

// The keychain for one print server. The connection is opened when first needed and dropped at
// the first failure, so that a keychain that restarted is met afresh by the next call.
class SessionKeychain : public print_agent::Keychain {
 public:
  explicit SessionKeychain(std::string serverAddress);
  std::optional<queue_keychain::PaneLogin> paneLogin() override;
  void withPanePassword(const queue_keychain::PaneLogin& login,
                        const std::function<void(std::string_view)>& use) override;
  std::vector<queue_keychain::QueueItem> queueItems() override;
  void addQueueItem(const queue_keychain::QueueItem& item, std::string_view password) override;
  void removeQueueItems() override;

 private:
  template <typename Call>
  auto connected(Call call);

  std::string serverAddress_;
  std::unique_ptr<queue_keychain::Keychain> keychain_;
};

}  // namespace brelm_print_agent
