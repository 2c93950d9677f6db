/*
 * Loads the printing module with dlopen at the first question and passes each question on to the
 * object its entry function returns; the attempt is remembered, so a failed load is not tried
 * again.
 */
#include "host/app/loaded_printing.h"

#include <dlfcn.h>

#include "host/printing/printing_module.h"
#include "support/program_folder.h"

namespace host {

PrintingOnThisComputer* LoadedPrinting::loaded() {
  if (tried_) return printing_;
  tried_ = true;
  // Never unloaded: the object it gives lives as long as the process.
  void* handle = ::dlopen(module_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // Copied into why_ at once, since a later dl call may overwrite dlerror's text.
    why_ = ::dlerror();
    return nullptr;
  }
  const auto entry = reinterpret_cast<InstallerHostPrintingFunction>(
      ::dlsym(handle, INSTALLER_HOST_PRINTING_ENTRY_SYMBOL));
  if (!entry) {
    why_ = module_.string() + " has no " INSTALLER_HOST_PRINTING_ENTRY_SYMBOL;
    return nullptr;
  }
  printing_ = entry();
  return printing_;
}

std::optional<std::vector<QueueStatus>> LoadedPrinting::queueStates() {
  if (auto* printing = loaded()) return printing->queueStates();
  // nullopt says that the queues could not be learnt; an empty list would say that there are none.
  return std::nullopt;
}

std::string LoadedPrinting::startPrintAgent() {
  if (auto* printing = loaded()) return printing->startPrintAgent();
  return why_;
}

LoadedPrinting& installedPrinting() {
  static LoadedPrinting printing(
      (support::programFolder().value_or("") / INSTALLER_HOST_PRINTING_MODULE).lexically_normal());
  return printing;
}

}  // namespace host
