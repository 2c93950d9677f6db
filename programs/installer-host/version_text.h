// What `installer-host --version` prints: the version and every built-in setting an administrator
// must check against the organisation's own (the service's endpoint, the help page, the print
// server and its queues, the certificates trusted for the service), so that support can tell
// which build a member runs. Never the token multiplier: it is not for users' eyes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "backends/tls_session_facts.h"
#include "printing/queue_list.h"

namespace installer_host {

// The host part of an https://HOST[:PORT]/PATH address: a name, an IPv4 address or a bracketed
// IPv6 address, without the port.
std::string_view endpointHost(std::string_view url);

struct BuiltInSettings {
  std::string_view version;
  std::string_view endpointUrl;
  std::string_view helpPageUrl;
  std::string_view printServerAddress;
  int printServerPort = 0;
  std::variant<std::vector<printing::OrganisationQueue>, printing::QueueListError> queues;
  // The certificates trusted for the service instead of the system's store (authCaFile), as
  // compiled in; empty when the build trusts the system's store.
  std::string_view authorityPem;
  // Those certificates as read, or why they could not be read.
  std::variant<std::vector<backends::CertificateFacts>, std::string> authorities;
};

// One setting a line, the queues and the certificates one each under their heading.
std::string versionText(const BuiltInSettings& settings);

}  // namespace installer_host
