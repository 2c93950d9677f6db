// The entry point of installer-host-printing.so: this build's queues, and its print agent beside
// the installer's executable.
#include "host/printing/printing_module.h"

#include <filesystem>

#include "host/printing/print_agent_start.h"
#include "host/printing/queue_states.h"
#include "printing/organisation_queues.h"
#include "support/program_folder.h"

namespace {

// Short: the summary waits for the answers.
constexpr std::chrono::milliseconds kTimeout{2000};

class InstalledPrinting final : public host::PrintingOnThisComputer {
 public:
  std::optional<std::vector<host::QueueStatus>> queueStates() override {
    const auto queues = printing::organisationQueues();
    const auto* list = std::get_if<std::vector<printing::OrganisationQueue>>(&queues);
    if (!list) return std::nullopt;
    return host_printing::queueStatesNow(*list, kTimeout);
  }

  std::string startPrintAgent() override {
    const auto folder = support::programFolder();
    if (!folder) return "the installer's own folder is unknown";
    return host_printing::startAgentUnlessRunning(*folder / "brelm-print-agent");
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) host::PrintingOnThisComputer*
InstallerHostPrintingOnThisComputer() {
  static InstalledPrinting printing;
  return &printing;
}
