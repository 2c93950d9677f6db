/*
 * Cuts an endpoint's URL down to its host, as a view into the caller's text, and builds the
 * version text around it.
 */
#include "programs/installer-host/version_text.h"

namespace installer_host {

std::string_view endpointHost(std::string_view url) {
  const auto scheme = url.find("://");
  auto authority = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // Brackets come before the search for a colon, as IPv6 addresses hold colons themselves:
  // "[::1]:8443" gives "[::1]".
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    return close == std::string_view::npos ? authority : authority.substr(0, close + 1);
  }
  return authority.substr(0, authority.find(':'));
}

std::string versionText(std::string_view version, std::string_view endpointUrl) {
  return "installer-host " + std::string(version) +
         "\nendpoint host: " + std::string(endpointHost(endpointUrl)) + "\n";
}

}  // namespace installer_host
