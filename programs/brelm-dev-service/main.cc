// brelm-dev-service: a local stand-in of the member service's verification endpoint.
#include <unistd.h>

#include <iostream>
#include <string_view>
#include <variant>
#include <vector>

#include "build_settings/build_settings.h"
#include "product_version/product_version.h"
#include "programs/brelm-dev-service/account_store.h"
#include "programs/brelm-dev-service/hash_password_command.h"
#include "programs/brelm-dev-service/service_options.h"
#include "programs/brelm-dev-service/terminal_password.h"
#include "programs/brelm-dev-service/tls_server.h"

namespace {

using namespace dev_service;

// Carries out the parsed command and returns the exit status; failures leave as exceptions for
// main to report.
int run(const Command& command) {
  if (std::holds_alternative<HelpRequested>(command)) {
    std::cout << usageText();
    return 0;
  }
  if (std::holds_alternative<VersionRequested>(command)) {
    std::cout << "brelm-dev-service " << product_version::version << '\n';
    return std::cout ? 0 : 1;
  }
  if (const auto* hashOptions = std::get_if<HashPasswordOptions>(&command)) {
    // At a terminal the password is typed, unseen; otherwise it comes through a pipe or a file.
    const std::string entry =
        isatty(STDIN_FILENO)
            ? entryForPassword(*hashOptions, askPasswordTwice(STDIN_FILENO, hashOptions->login))
            : hashPasswordEntry(*hashOptions, std::cin);
    // The flush comes before the stream is tested, so a write that fails, on a full disk for
    // instance, ends in status 1 instead of passing unnoticed.
    std::cout << entry << std::endl;
    return std::cout ? 0 : 1;
  }
  // The three other alternatives have returned by now, so std::get cannot throw here.
  const auto& serveOptions = std::get<ServeOptions>(command);
  // The accounts are loaded before serve is entered; an exception from loading means it never
  // runs.
  return serve(serveOptions, AccountStore::loadFile(serveOptions.accountsFile));
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  try {
    return run(parseCommandLine(arguments, build_settings::tokenMultiplier));
  } catch (const UsageError& error) {
    // UsageError derives from std::runtime_error, so its handler has to stand before the general
    // one, or usage mistakes would exit with 1 instead of 2. A refused password, empty or not
    // UTF-8, arrives here as well.
    std::cerr << "brelm-dev-service: " << error.what()
              << "\nTry 'brelm-dev-service --help' for more information.\n";
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "brelm-dev-service: " << error.what() << '\n';
    return 1;
  }
}
