// What brelm-printers-setup does: brings the local spooler's queues to the organisation's list,
// touching only the queues its record says it made, and takes them away again.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "printing/queue_list.h"

namespace printers_setup {

// Where the program says what it did (`out`) and what it left or could not do (`err`).
struct Report {
  std::FILE* out;
  std::FILE* err;
};

// One of the exit statuses of setup_command_line.h.
int setUpQueues(const std::vector<printing::OrganisationQueue>& queues,
                const std::string& stateFile, const Report& report);
int removeQueues(const std::string& stateFile, const Report& report);

}  // namespace printers_setup
