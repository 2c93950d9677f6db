#include "print_agent/print_agent.h"

#include <algorithm>

namespace print_agent {

using queue_keychain::KeychainUnavailable;
using queue_keychain::PaneLogin;
using queue_keychain::QueueItem;

std::string localQueueUri(const std::string& queue, int ippPort) {
  return "ipp://localhost:" + std::to_string(ippPort) + "/printers/" + queue;
}

PrintAgent::PrintAgent(std::vector<AgentQueue> queues, std::string serverAddress, int ippPort,
                       Spooler& spooler, Keychain& keychain, MemberNotice& notice, AgentLog& log)
    : queues_(std::move(queues)),
      serverAddress_(std::move(serverAddress)),
      ippPort_(ippPort),
      spooler_(spooler),
      keychain_(keychain),
      notice_(notice),
      log_(log) {}

void PrintAgent::logChange(const std::string& key, const std::string& text) {
  auto& last = lastLogged_[key];
  if (last == text) return;
  last = text;
  if (!text.empty()) log_.line(text);
}

std::vector<const AgentQueue*> PrintAgent::trustedQueues() {
  std::vector<const AgentQueue*> trusted;
  for (const auto& queue : queues_) {
    const auto device = spooler_.deviceUri(queue.name);
    const std::string key = "queue " + queue.name;
    if (!device) {
      logChange(key, "queue " + queue.name + ": not set up on this computer, or the spooler " +
                         "cannot be asked");
    } else if (*device != queue.deviceUri) {
      // Someone else's queue of that name: the login is never sent there.
      logChange(key, "queue " + queue.name + ": its device is not the print server's (" +
                         queue.deviceUri + "); nothing is sent to it");
    } else {
      logChange(key, "queue " + queue.name + ": ready, on " + queue.deviceUri);
      trusted.push_back(&queue);
    }
  }
  return trusted;
}

void PrintAgent::sync() {
  try {
    const auto login = keychain_.paneLogin();
    const auto queues = trustedQueues();
    logChange("login", login ? "the stored login is " + login->login
                             : "no login is stored for the print server: run the installer");
    keepQueueItems(login, queues);
    if (login) authenticateHeldJobs(*login, queues);
    logChange("keychain", "");
  } catch (const KeychainUnavailable& failure) {
    logChange("keychain", std::string("the keychain cannot be used now: ") + failure.what());
  }
}

void PrintAgent::keepQueueItems(const std::optional<PaneLogin>& login,
                                const std::vector<const AgentQueue*>& queues) {
  std::vector<QueueItem> wanted;
  if (login) {
    for (const auto* queue : queues) {
      wanted.push_back({queue->name, localQueueUri(queue->name, ippPort_), login->login,
                        serverAddress_, login->identity});
    }
  }
  auto present = keychain_.queueItems();
  const auto order = [](const QueueItem& a, const QueueItem& b) { return a.queue < b.queue; };
  std::sort(present.begin(), present.end(), order);
  std::sort(wanted.begin(), wanted.end(), order);
  if (present == wanted) return;

  keychain_.removeQueueItems();
  if (wanted.empty()) {
    log_.line("the print queues' items are removed from the keychain");
    return;
  }
  keychain_.withPanePassword(*login, [&](std::string_view password) {
    for (const auto& item : wanted) keychain_.addQueueItem(item, password);
  });
  std::string names;
  for (const auto& item : wanted) names += (names.empty() ? "" : ", ") + item.queue;
  log_.line("the keychain holds the login " + login->login + " for the print queues " + names);
}

void PrintAgent::authenticateHeldJobs(const PaneLogin& login,
                                      const std::vector<const AgentQueue*>& queues) {
  std::set<int> listed;
  bool allListed = true;
  for (const auto* queue : queues) {
    const auto jobs = spooler_.memberJobs(queue->name);
    if (!jobs) {
      allListed = false;
      continue;
    }
    for (const auto& job : *jobs) {
      listed.insert(job.id);
      if (!job.heldForAuthentication) continue;
      const auto tried = tried_.find(job.id);
      if (tried != tried_.end() && tried->second == login.identity) {
        // Held again after it was given this login: the print server refused it.
        refused(login, queue->name, job.id);
        continue;
      }
      // Each refused try costs the member several failed logins at the server: one is enough.
      if (refusedLogin_ == login.identity) continue;
      tried_[job.id] = login.identity;
      std::string failure;
      keychain_.withPanePassword(login, [&](std::string_view password) {
        failure = spooler_.authenticate(queue->name, job.id, login.login, password);
      });
      log_.line("job " + std::to_string(job.id) + " on " + queue->name +
                (failure.empty() ? ": sent with the stored login " + login.login
                                 : ": the spooler did not take the login: " + failure));
    }
  }
  // Jobs that have ended are forgotten; while a queue cannot be listed, nothing is.
  if (allListed)
    std::erase_if(tried_, [&](const auto& entry) { return !listed.contains(entry.first); });
}

void PrintAgent::refused(const PaneLogin& login, const std::string& queue, int jobId) {
  if (refusedLogin_ != login.identity) {
    refusedLogin_ = login.identity;
    log_.line("job " + std::to_string(jobId) + " on " + queue + ": the print server refused the " +
              "login " + login.login + "; it is not tried again: run the installer again to " +
              "store the right password");
  }
  if (toldLogin_ == login.identity) return;
  toldLogin_ = login.identity;
  notice_.loginRefused();
}

}  // namespace print_agent
