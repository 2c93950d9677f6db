// The folder of the running program's own executable. Every program of the product finds what
// is installed with it (its modules, catalogues, the programs beside it) from there, never from
// the working directory, and the build tree mirrors the installed layout.
#pragma once

#include <filesystem>
#include <optional>

namespace support {

// Nothing when the kernel does not say where the executable is (no /proc).
std::optional<std::filesystem::path> programFolder();

}  // namespace support
