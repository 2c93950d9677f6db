/*
 * Connects the agent's rules to the spooler and the keychain. CupsSpooler passes its calls
 * straight to the printing functions, while SessionKeychain sends its own through connected(),
 * which opens the keychain on first use and drops it when it turns out to be unavailable, so that
 * a later call starts afresh.
 */
#include "programs/brelm-print-agent/real_services.h"

namespace brelm_print_agent {

std::optional<std::string> CupsSpooler::deviceUri(const std::string& queue) {
  return printing::deviceUriOf(queue);
}

std::optional<std::vector<printing::MemberJob>> CupsSpooler::memberJobs(const std::string& queue) {
  return printing::memberJobs(queue);
}

std::string CupsSpooler::authenticate(const std::string& queue, int jobId, std::string_view login,
                                      std::string_view password) {
  return printing::authenticateJob(queue, jobId, login, password);
}

SessionKeychain::SessionKeychain(std::string serverAddress)
    : serverAddress_(std::move(serverAddress)) {}

// The failed call is not retried here: the caller gets the exception. Other exceptions leave the
// connection in place. The return type is deduced, so this definition must come before its uses.
template <typename Call>
auto SessionKeychain::connected(Call call) {
  try {
    if (!keychain_) keychain_ = std::make_unique<queue_keychain::Keychain>();
    return call(*keychain_);
  } catch (const queue_keychain::KeychainUnavailable&) {
    keychain_.reset();
    throw;
  }
}

std::optional<queue_keychain::PaneLogin> SessionKeychain::paneLogin() {
  return connected(
      [&](queue_keychain::Keychain& keychain) { return keychain.paneLogin(serverAddress_); });
}

void SessionKeychain::withPanePassword(const queue_keychain::PaneLogin& login,
                                       const std::function<void(std::string_view)>& use) {
  const auto password = connected([&](queue_keychain::Keychain& keychain) {
    return keychain.panePassword(serverAddress_, login);
  });
  // Called outside connected(), so an exception from `use` does not drop the connection. The view
  // lasts only as long as `password`, so `use` must not keep it.
  use(password.view());
}

std::vector<queue_keychain::QueueItem> SessionKeychain::queueItems() {
  return connected([](queue_keychain::Keychain& keychain) { return keychain.queueItems(); });
}

void SessionKeychain::addQueueItem(const queue_keychain::QueueItem& item,
                                   std::string_view password) {
  connected([&](queue_keychain::Keychain& keychain) { keychain.addQueueItem(item, password); });
}

void SessionKeychain::removeQueueItems() {
  connected([](queue_keychain::Keychain& keychain) { return keychain.removeQueueItems(); });
}

}  // namespace brelm_print_agent
