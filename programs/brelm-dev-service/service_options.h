// The command line of brelm-dev-service: serve (the default) or hash-password.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace dev_service {

// A command line that cannot be followed; the message says why.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Enough work per guess for accounts a developer makes; the demo file uses fewer, its passwords
// being public anyway.
inline constexpr int kDefaultIterations = 600000;

struct ServeOptions {
  std::string bindAddress = "127.0.0.1";
  // The port of the development build's endpoint, https://localhost:47443/drivers/auth.
  std::uint16_t port = 47443;
  std::string certFile;
  std::string keyFile;
  std::string accountsFile;
  std::int64_t tokenMultiplier = 0;
};

struct HashPasswordOptions {
  std::string login;
  int iterations = kDefaultIterations;
};

struct HelpRequested {};
struct VersionRequested {};

using Command = std::variant<ServeOptions, HashPasswordOptions, HelpRequested, VersionRequested>;

// `arguments` excludes the program name. `defaultTokenMultiplier` is the build's own, so that a
// development build and this service agree unless told otherwise.
Command parseCommandLine(std::span<const std::string_view> arguments,
                         std::int64_t defaultTokenMultiplier);

std::string usageText();

// True for 127.0.0.0/8 and ::1 written as numeric addresses; host names are not resolved.
bool isLoopbackAddress(const std::string& address);

}  // namespace dev_service
