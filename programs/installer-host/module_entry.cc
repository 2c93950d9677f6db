/*
 * Resolves one entry symbol of a shared object in two steps, either of which can fail with its
 * reason in `why`.
 */
#include "programs/installer-host/module_entry.h"

#include <dlfcn.h>

namespace installer_host {

void* moduleEntry(const std::filesystem::path& module, const char* symbol, std::string& why) {
  // RTLD_NOW makes unresolved functions fail here, with a reason, rather than at a later call.
  void* const handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    why = error != nullptr ? error : "cannot load " + module.string();
    return nullptr;
  }
  void* const entry = ::dlsym(handle, symbol);
  if (entry == nullptr) why = module.string() + " has no " + symbol;
  return entry;
}

}  // namespace installer_host
