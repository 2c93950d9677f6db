// brelm-printers-setup's command line, read without side effects.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace printers_setup {

// Exit statuses, as the manual page lists them.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;
// The spooler or the print server cannot be reached now: run again later (the unit does).
inline constexpr int kLater = 75;

inline constexpr const char* kDefaultStateFile = "/var/lib/brelm-printers-installer/queues";

enum class Action { setUp, remove, help, version };

struct Invocation {
  Action action = Action::setUp;
  std::string stateFile = kDefaultStateFile;
};

struct UsageError {
  std::string message;
};

// `arguments` are those after the program's name.
std::variant<Invocation, UsageError> parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();

}  // namespace printers_setup
