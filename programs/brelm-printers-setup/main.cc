// brelm-printers-setup: adds the organisation's print queues to this computer's spooler, and
// takes them away again (--remove).
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "printing/organisation_queues.h"
#include "product_version/product_version.h"
#include "programs/brelm-printers-setup/queue_setup.h"
#include "programs/brelm-printers-setup/setup_command_line.h"

int main(int argc, char** argv) {
  // One line at a time, so that what it did and what it left stay in order in a log.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  using namespace printers_setup;
  const auto parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    std::fprintf(stderr, "brelm-printers-setup: %s\nTry 'brelm-printers-setup --help'.\n",
                 usage->message.c_str());
    return kUsage;
  }
  const auto& invocation = std::get<Invocation>(parsed);
  const Report report{stdout, stderr};
  switch (invocation.action) {
    case Action::help:
      std::fputs(usageText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? kDone : kFailed;
    case Action::version:
      std::printf("brelm-printers-setup %.*s\n", static_cast<int>(product_version::version.size()),
                  product_version::version.data());
      return std::fflush(stdout) == 0 ? kDone : kFailed;
    case Action::remove:
      return removeQueues(invocation.stateFile, report);
    case Action::setUp:
      break;
  }
  const auto queues = printing::organisationQueues();
  if (const auto* refused = std::get_if<printing::QueueListError>(&queues)) {
    std::fprintf(stderr, "brelm-printers-setup: this build's %s\n", refused->message.c_str());
    return kFailed;
  }
  return setUpQueues(std::get<std::vector<printing::OrganisationQueue>>(queues),
                     invocation.stateFile, report);
}
