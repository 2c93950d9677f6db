// The keychain tool's command line: its sub-commands and their options, read without side
// effects so that every rule can be checked on its own.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace keychain_tool {

enum class Command {
  help,
  version,
  deleteInternetPassword,
  addInternetPassword,
  findInternetPassword
};

// The number of trusted-application entries an item can hold.
inline constexpr std::size_t kMaxTrustedApps = 4;

struct Invocation {
  Command command = Command::help;
  std::string label;
  // add-internet-password only; the kind may be left out.
  std::string account;
  std::optional<std::string> kind;
  std::string server;
  std::vector<std::string> trustedApps;
  // find-internet-password -w: print the password alone.
  bool passwordOnly = false;
};

// Never quotes an argument: a password given on the command line by mistake must not be echoed.
struct UsageError {
  std::string message;
};

// `arguments` are those after the program's name.
std::variant<Invocation, UsageError> parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();

}  // namespace keychain_tool
