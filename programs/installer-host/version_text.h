// What `installer-host --version` prints: enough for support to tell which build a member runs.
#pragma once

#include <string>
#include <string_view>

namespace installer_host {

// The host part of an https://HOST[:PORT]/PATH address: a name, an IPv4 address or a bracketed
// IPv6 address, without the port.
std::string_view endpointHost(std::string_view url);

// The version and the built-in endpoint's host, one per line. Nothing else of the build's
// settings: the token multiplier in particular is not for users' eyes.
std::string versionText(std::string_view version, std::string_view endpointUrl);

}  // namespace installer_host
