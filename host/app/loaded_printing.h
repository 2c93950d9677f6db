// Printing on this computer through the module installer-host-printing.so
// (host/printing/printing_module.h), loaded at the first question only: at the summary, so that
// the windows and the automation mode start without the spooler's library.
#pragma once

#include <filesystem>
#include <string>

#include "host/app/printing_on_this_computer.h"

namespace host {

class LoadedPrinting final : public PrintingOnThisComputer {
 public:
  explicit LoadedPrinting(std::filesystem::path module) : module_(std::move(module)) {}

  // Nothing when the module cannot be loaded (why() says why): the summary then says nothing
  // of the queues.
  std::optional<std::vector<QueueStatus>> queueStates() override;
  std::string startPrintAgent() override;
  const std::string& why() const { return why_; }

 private:
  PrintingOnThisComputer* loaded();

  std::filesystem::path module_;
  bool tried_ = false;
  PrintingOnThisComputer* printing_ = nullptr;
  std::string why_;
};

// The installed module, beside the installer's other modules (the build tree has the same
// layout), for the installer's front ends.
LoadedPrinting& installedPrinting();

}  // namespace host
