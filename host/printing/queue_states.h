// The state of each of the organisation's queues on this computer, as the summary tells it.
#pragma once

#include <chrono>
#include <vector>

#include "host/app/printing_on_this_computer.h"
#include "printing/queue_list.h"

namespace host_printing {

// A queue is ready when the spooler has it as the package sets it up (its device the queue's,
// its driver built) and the print server answers; not set up when the spooler does not answer,
// has no queue of that name, or has one that sends elsewhere; and waiting for the server when
// only the server is silent. Each exchange is bounded by `timeout`.
std::vector<host::QueueStatus> queueStatesNow(
    const std::vector<printing::OrganisationQueue>& queues, std::chrono::milliseconds timeout);

}  // namespace host_printing
