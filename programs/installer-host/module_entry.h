// One entry point of a module of installer-host's own, loaded only when that front end opens.
#pragma once

#include <filesystem>
#include <string>

namespace installer_host {

// The address of `symbol` in the module at `module`, loaded now and never unloaded (the
// toolkits behind the modules do not take being unloaded, and the process ends soon after); or
// null, with `why` saying why.
void* moduleEntry(const std::filesystem::path& module, const char* symbol, std::string& why);

}  // namespace installer_host
