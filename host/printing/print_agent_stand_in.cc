// The print agent's stand-in for the tests of its start: appends "PID PARENT SESSION OPEN-FDS"
// to the file that AGENT_STAND_IN_RECORD names, then waits until a signal ends it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main() {
  const char* record = std::getenv("AGENT_STAND_IN_RECORD");
  if (!record) return 2;
  std::size_t descriptors = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++descriptors;
  }
  // The iterator's own descriptor is counted too.
  if (std::FILE* out = std::fopen(record, "a")) {
    std::fprintf(out, "%d %d %d %zu\n", static_cast<int>(::getpid()), static_cast<int>(::getppid()),
                 static_cast<int>(::getsid(0)), descriptors - 1);
    std::fclose(out);
  }
  ::pause();
  return 0;
}
