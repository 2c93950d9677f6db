// The queues this build sets up: the build settings printQueues, printServerAddress and
// printServerPort, read with parseQueueList. A program that links `build_settings` and
// `printing` asks here which queues are the organisation's and what each one's device URI is.
#pragma once

#include "build_settings/build_settings.h"
#include "printing/queue_list.h"

namespace printing {

// The build's check has accepted the setting, so this holds the list; a refusal would mean a
// build that skipped the check, and names what is wrong.
inline std::variant<std::vector<OrganisationQueue>, QueueListError> organisationQueues() {
  return parseQueueList(build_settings::printQueues, build_settings::printServerAddress,
                        build_settings::printServerPort);
}

}  // namespace printing
