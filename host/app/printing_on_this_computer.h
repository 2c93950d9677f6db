// What the installer learns of printing on this computer and asks of it, through an interface of
// its own: the host stays generic (no spooler library reaches it), and a test gives it a fake.
// The installed one is a module loaded at the summary (loaded_printing.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

enum class QueueState {
  ready,              // set up on this computer, and its print server answers
  notSetUp,           // not on this computer, or not as the package sets it up
  serverUnreachable,  // set up, but its print server does not answer now
};

struct QueueStatus {
  std::string name;
  QueueState state;
};

class PrintingOnThisComputer {
 public:
  virtual ~PrintingOnThisComputer() = default;
  // The queues the package sets up, each with its state now (empty: it sets up none); nothing
  // when they cannot be learnt at all.
  virtual std::optional<std::vector<QueueStatus>> queueStates() = 0;
  // Starts the print agent in the member's session unless it runs there already; never waits
  // for it. Empty, or why it could not be started (for the administrator's log).
  virtual std::string startPrintAgent() = 0;
};

}  // namespace host
