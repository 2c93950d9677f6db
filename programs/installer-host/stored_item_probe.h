// Whether the member's keychain already holds the print server's item, for the first login's
// rule (host/app/first_login.h): `keychain-tool find-internet-password -l WENDIXPRINTER`, which
// reads the item's attributes and never its password, bounded so that a keychain that does not
// answer cannot hold the member's login.
#pragma once

#include <chrono>
#include <string>

#include "host/app/first_login.h"

namespace installer_host {

host::StoredItem probeStoredItem(const std::string& keychainTool,
                                 std::chrono::milliseconds bound = std::chrono::seconds(5));

}  // namespace installer_host
