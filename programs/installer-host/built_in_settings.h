// The settings this build carries, gathered for `installer-host --version`.
#pragma once

#include <filesystem>

#include "programs/installer-host/version_text.h"

namespace installer_host {

// The build's settings; the certificates trusted for the service are read through the pane's
// transport module (`transportModule`), so that the host itself never loads OpenSSL.
BuiltInSettings builtInSettings(const std::filesystem::path& transportModule);

}  // namespace installer_host
