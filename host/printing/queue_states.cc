/*
 * Finds each queue's state in two stages: the local spooler is asked for the queue by name, and
 * only a queue that matches there leads to a question to its print server. The spooler connection
 * and the servers' answers are shared by all queues of one call and dropped at its end.
 */
#include "host/printing/queue_states.h"

#include <map>
#include <optional>
#include <string>
#include <variant>

#include "printing/local_spooler.h"
#include "printing/print_server_probe.h"

namespace host_printing {
namespace {

// ipps://HOST:PORT of ipps://HOST:PORT/PATH.
std::string serverOf(const std::string& deviceUri) {
  // The search starts at index 7, behind the scheme's own slashes; without a path nothing is found
  // and the whole URI is returned.
  return deviceUri.substr(0, deviceUri.find('/', std::string_view("ipps://").size()));
}

}  // namespace

std::vector<host::QueueStatus> queueStatesNow(
    const std::vector<printing::OrganisationQueue>& queues, std::chrono::milliseconds timeout) {
  std::vector<host::QueueStatus> states;
  auto connected = printing::LocalSpooler::connect(timeout);
  auto* spooler = std::get_if<printing::LocalSpooler>(&connected);
  // The queues share their server: one answer for each server is enough, and a silent one then
  // holds the summary once, not once a queue.
  std::map<std::string, bool> answers;
  for (const auto& queue : queues) {
    // This stands unless every spooler check below passes.
    host::QueueState state = host::QueueState::notSetUp;
    if (spooler) {
      auto found = spooler->find(queue.name);
      if (auto* local = std::get_if<printing::LocalQueue>(&found);
          local && local->deviceUri == queue.deviceUri &&
          local->makeAndModel != printing::kRawQueueModel) {
        const std::string server = serverOf(queue.deviceUri);
        auto answer = answers.find(server);
        if (answer == answers.end()) {
          // The first matching queue's URI is probed on behalf of all queues of that server.
          const bool answered = !printing::printServerSilence(queue.deviceUri, timeout);
          answer = answers.emplace(server, answered).first;
        }
        state = answer->second ? host::QueueState::ready : host::QueueState::serverUnreachable;
      }
    }
    states.push_back({queue.name, state});
  }
  return states;
}

}  // namespace host_printing
