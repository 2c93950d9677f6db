// The keychain tool's command line for writing the print server's item, as the pane must run it:
// the seventeen arguments in their order, then "-w" for the password on standard input.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

inline std::vector<std::string> printServerWriteArguments(
    const std::string& login, const std::string& server,
    const std::string& label = "WENDIXPRINTER") {
  return {"add-internet-password",
          "-a",
          login,
          "-D",
          "Network Password",
          "-T",
          "/System/Library/CoreServices/NetAuthAgent.app",
          "-l",
          label,
          "-T",
          "/System/Library/CoreServices/NetAuthAgent.app/Contents/MacOS/NetAuthSysAgent",
          "-T",
          "group://NetAuth",
          "-T",
          "",
          "-s",
          server,
          "-w"};
}

}  // namespace testing_support
