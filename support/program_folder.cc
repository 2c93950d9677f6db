/*
 * Asks the kernel for the running executable's path and drops the file name.
 */
#include "support/program_folder.h"

namespace support {

std::optional<std::filesystem::path> programFolder() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return self.parent_path();
}

}  // namespace support
