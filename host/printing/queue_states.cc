#include "host/printing/queue_states.h"

#include <map>
#include <optional>
#include <string>
#include <variant>

#include "printing/local_spooler.h"
#include "printing/print_server_probe.h"

namespace host_printing {

std::vector<host::QueueStatus> queueStatesNow(
    const std::vector<printing::OrganisationQueue>& queues, std::chrono::milliseconds timeout) {
  std::vector<host::QueueStatus> states;
  auto connected = printing::LocalSpooler::connect(timeout);
  auto* spooler = std::get_if<printing::LocalSpooler>(&connected);
  // The queues share their server: one answer for each device is enough.
  std::map<std::string, bool> answers;
  for (const auto& queue : queues) {
    host::QueueState state = host::QueueState::notSetUp;
    if (spooler) {
      auto found = spooler->find(queue.name);
      if (auto* local = std::get_if<printing::LocalQueue>(&found);
          local && local->deviceUri == queue.deviceUri &&
          local->makeAndModel != printing::kRawQueueModel) {
        auto answer = answers.find(queue.deviceUri);
        if (answer == answers.end()) {
          answer =
              answers
                  .emplace(queue.deviceUri, !printing::printServerSilence(queue.deviceUri, timeout))
                  .first;
        }
        state = answer->second ? host::QueueState::ready : host::QueueState::serverUnreachable;
      }
    }
    states.push_back({queue.name, state});
  }
  return states;
}

}  // namespace host_printing
