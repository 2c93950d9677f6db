// `brelm-dev-service hash-password`: turns a password read from standard input into an entry of
// the accounts file, so that the password never stands on a command line.
#pragma once

#include <istream>
#include <string>

#include "programs/brelm-dev-service/service_options.h"

namespace dev_service {

// All bytes up to the end of input, less one trailing line feed (the one `echo` or a terminal
// adds); any other blank is part of the password.
std::string readPassword(std::istream& input);

// The entry for `password` as one line of JSON; throws UsageError for a password that no client
// could send.
std::string entryForPassword(const HashPasswordOptions& options, const std::string& password);

// The entry for the password read from `passwordInput` (see readPassword).
std::string hashPasswordEntry(const HashPasswordOptions& options, std::istream& passwordInput);

}  // namespace dev_service
