#include "programs/brelm-dev-service/service_options.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>
#include <limits>

#include "support/utf8.h"

namespace dev_service {
namespace {

// Accepts the text only if the whole of it is one decimal number within min and max.
// std::from_chars skips no blanks and takes no plus sign, and a minus sign only for signed types,
// so "-1" fails for a port. "80x" parses as 80 but leaves the end pointer before the "x", and
// "65536" is reported as out of range for 16 bits.
template <typename Integer>
Integer parseInteger(std::string_view option, std::string_view text, Integer min, Integer max) {
  Integer value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min ||
      value > max) {
    throw UsageError(std::string(option) + " expects a whole number from " + std::to_string(min) +
                     " to " + std::to_string(max) + ", not \"" + std::string(text) + "\"");
  }
  return value;
}

// Walks the arguments, handing out each option's value.
class ArgumentReader {
 public:
  // Keeps a view, not a copy: the caller's array must outlive the reader.
  explicit ArgumentReader(std::span<const std::string_view> arguments) : arguments_(arguments) {}

  bool done() const { return next_ == arguments_.size(); }
  // Call only when done() is false; the index is not checked here.
  std::string_view next() { return arguments_[next_++]; }
  // Takes the next argument whatever it looks like, so in "--cert --key" the text "--key" becomes
  // the certificate's file name.
  std::string_view valueOf(std::string_view option) {
    if (done()) throw UsageError(std::string(option) + " needs a value");
    return next();
  }

 private:
  std::span<const std::string_view> arguments_;
  std::size_t next_ = 0;
};

[[noreturn]] void unknownOption(std::string_view argument) {
  throw UsageError("unknown argument \"" + std::string(argument) + "\"");
}

// An option that was left out and one given an empty value look the same here, and both are
// refused.
void requireValue(const std::string& value, std::string_view option) {
  if (value.empty()) throw UsageError(std::string(option) + " is required");
}

Command parseServe(ArgumentReader& reader, std::int64_t defaultTokenMultiplier) {
  ServeOptions options;
  options.tokenMultiplier = defaultTokenMultiplier;
  while (!reader.done()) {
    const std::string_view argument = reader.next();
    // Returning at once skips the required options, so help needs none of them. A mistake further
    // left has already thrown by then.
    if (argument == "--help") return HelpRequested{};
    if (argument == "--bind") {
      options.bindAddress = reader.valueOf(argument);
      if (!isLoopbackAddress(options.bindAddress)) {
        throw UsageError("--bind accepts only a loopback address (127.x.y.z or ::1), not \"" +
                         options.bindAddress + "\"");
      }
    } else if (argument == "--port") {
      options.port = parseInteger<std::uint16_t>(argument, reader.valueOf(argument), 0, 65535);
    } else if (argument == "--cert") {
      options.certFile = reader.valueOf(argument);
    } else if (argument == "--key") {
      options.keyFile = reader.valueOf(argument);
    } else if (argument == "--accounts") {
      options.accountsFile = reader.valueOf(argument);
    } else if (argument == "--token-multiplier") {
      // The bounds are those of the type itself, so just the values that do not fit in 64 bits are
      // refused, and negative multipliers are allowed.
      options.tokenMultiplier = parseInteger<std::int64_t>(
          argument, reader.valueOf(argument), std::numeric_limits<std::int64_t>::min(),
          std::numeric_limits<std::int64_t>::max());
    } else {
      unknownOption(argument);
    }
  }
  requireValue(options.certFile, "--cert");
  requireValue(options.keyFile, "--key");
  requireValue(options.accountsFile, "--accounts");
  return options;
}

Command parseHashPassword(ArgumentReader& reader) {
  HashPasswordOptions options;
  while (!reader.done()) {
    const std::string_view argument = reader.next();
    if (argument == "--help") return HelpRequested{};
    if (argument == "--login") {
      options.login = reader.valueOf(argument);
    } else if (argument == "--iterations") {
      // The lower bound matches derivePasswordHash, which throws for fewer than one iteration.
      options.iterations =
          parseInteger<int>(argument, reader.valueOf(argument), 1, std::numeric_limits<int>::max());
    } else {
      unknownOption(argument);
    }
  }
  requireValue(options.login, "--login");
  if (!support::isValidUtf8(options.login)) {
    throw UsageError("--login must be UTF-8 text, as the client sends it");
  }
  return options;
}

}  // namespace

Command parseCommandLine(std::span<const std::string_view> arguments,
                         std::int64_t defaultTokenMultiplier) {
  ArgumentReader reader(arguments);
  // Recognised only as the sole argument; where an option is expected in a longer command line,
  // "--version" reaches unknownOption.
  if (arguments.size() == 1 && arguments.front() == "--version") return VersionRequested{};
  // The word counts only in first place. It is consumed before the parser starts, which would
  // otherwise reject it as an unknown argument.
  if (!reader.done() && arguments.front() == "hash-password") {
    reader.next();
    return parseHashPassword(reader);
  }
  return parseServe(reader, defaultTokenMultiplier);
}

bool isLoopbackAddress(const std::string& address) {
  in_addr ipv4{};
  if (inet_pton(AF_INET, address.c_str(), &ipv4) == 1) {
    return (ntohl(ipv4.s_addr) >> 24) == 127;
  }
  in6_addr ipv6{};
  return inet_pton(AF_INET6, address.c_str(), &ipv6) == 1 && IN6_IS_ADDR_LOOPBACK(&ipv6);
}

// The iteration default is inserted from its constant, but the default address and port are
// written out in the text and must be changed together with ServeOptions.
std::string usageText() {
  return R"(Usage:
  brelm-dev-service --cert PEM --key PEM --accounts FILE [options]
  brelm-dev-service hash-password --login LOGIN [--iterations N] [< password]

A local stand-in of the member service's verification endpoint, for development and tests.
It answers HTTPS POST /drivers/auth on a loopback address and prints
"listening on https://ADDRESS:PORT/drivers/auth" once it accepts connections. SIGTERM or
SIGINT stops it.

Options:
  --bind ADDRESS           loopback address to listen on (default 127.0.0.1; 127.x.y.z or ::1)
  --port N                 port to listen on, 0 for any free port (default 47443)
  --cert PEM               server certificate chain, PEM (scripts/dev-pki makes one)
  --key PEM                the certificate's private key, PEM
  --accounts FILE          JSON accounts file of salted password hashes
  --token-multiplier N     factor of the day of the month in the "token" header, a signed
                           64-bit integer (default: the one this build was configured with);
                           the token of every day current somewhere on Earth (UTC-12 to
                           UTC+14) is taken, since each member sends their own local day
  --help                   show this text
  --version                show the version (alone)

hash-password prints an entry for the accounts file. At a terminal it asks for the password
twice, on standard error, without showing what is typed; otherwise it reads standard input
(everything up to end of input, one trailing newline removed):
  --login LOGIN            the account's login
  --iterations N           PBKDF2-HMAC-SHA256 iterations (default )" +
         std::to_string(kDefaultIterations) + ")\n";
}

}  // namespace dev_service
