/*
 * Builds the version report as one string from settings the caller has already read; nothing is
 * loaded or parsed here except the endpoint's address. versionText writes the single-line settings
 * itself and appends the queue and certificate sections, each of which ends its own last line.
 */
#include "programs/installer-host/version_text.h"

#include <ctime>

#include "support/display_text.h"

namespace installer_host {
namespace {

// Uses UTC so that the text does not depend on the machine's time zone. strftime returns the
// length written, 23 characters for a four-digit year, which fits the 32-byte buffer.
std::string dateText(std::chrono::system_clock::time_point when) {
  const std::time_t whole = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&whole, &utc);
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc));
}

std::string queuesText(const BuiltInSettings& settings) {
  if (const auto* error = std::get_if<printing::QueueListError>(&settings.queues)) {
    return "print queues: cannot be read: " + error->message + "\n";
  }
  const auto& queues = std::get<std::vector<printing::OrganisationQueue>>(settings.queues);
  if (queues.empty()) return "print queues: none\n";
  std::string text = "print queues:\n";
  for (const auto& queue : queues) {
    // A queue's name may hold control characters; they are made visible so that a terminal does
    // not act on them.
    text += "  " + support::withVisibleControls(queue.name) + ": " + queue.deviceUri + "\n";
  }
  return text;
}

// The PEM text is tested first: when it is empty, `authorities` is not looked at, whichever
// alternative it holds.
std::string authoritiesText(const BuiltInSettings& settings) {
  if (settings.authorityPem.empty()) {
    return "service's certificate authority: the system's certificate store\n";
  }
  if (const auto* why = std::get_if<std::string>(&settings.authorities)) {
    return "service's certificate authority: built in, cannot be read: " + *why + "\n";
  }
  const auto& certificates =
      std::get<std::vector<backends::CertificateFacts>>(settings.authorities);
  if (certificates.empty()) {
    return "service's certificate authority: built in, but it holds no certificate\n";
  }
  std::string text = "service's certificate authority (built in):\n";
  for (const auto& certificate : certificates) {
    text += "  subject: " + support::withVisibleControls(certificate.subject) +
            "\n  expires: " + dateText(certificate.notAfter) + "\n";
  }
  return text;
}

}  // namespace

std::string_view endpointHost(std::string_view url) {
  const auto scheme = url.find("://");
  auto authority = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // Brackets come before the port cut, since an IPv6 address has colons of its own: cutting at the
  // first one would leave only "[".
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    return close == std::string_view::npos ? authority : authority.substr(0, close + 1);
  }
  return authority.substr(0, authority.find(':'));
}

std::string versionText(const BuiltInSettings& settings) {
  return "installer-host " + std::string(settings.version) +
         "\nendpoint host: " + std::string(endpointHost(settings.endpointUrl)) +
         "\nendpoint: " + std::string(settings.endpointUrl) +
         "\nhelp page: " + std::string(settings.helpPageUrl) +
         "\nprint server: " + std::string(settings.printServerAddress) + ", port " +
         std::to_string(settings.printServerPort) + " (IPP over TLS)\n" + queuesText(settings) +
         authoritiesText(settings);
}

}  // namespace installer_host
