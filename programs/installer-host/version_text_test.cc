/*
 * Checks the host extraction by itself, then the whole report on invented settings, then the
 * wording used when something is empty or unreadable. settingsWith fixes the plain settings so
 * that each test varies only the queues, the PEM text and the certificates read from it.
 */
#include "programs/installer-host/version_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace installer_host {
namespace {

TEST(EndpointHost, IsTheHostWithoutPortOrPath) {
  struct Case {
    std::string_view url;
    std::string_view host;
  };
  // Covers names, an IPv4 address and bracketed IPv6 addresses, with and without a port. The last
  // case shows that a long name comes back uncut.
  const Case cases[] = {
      {"https://brelm.example.org/drivers/auth", "brelm.example.org"},
      {"https://localhost:47443/drivers/auth", "localhost"},
      {"https://203.0.113.7:8443/drivers/auth", "203.0.113.7"},
      {"https://[::1]:8443/drivers/auth", "[::1]"},
      {"https://[2001:db8::7]/drivers/auth", "[2001:db8::7]"},
      {"https://a-very-long-host-name.members.example.org/drivers/auth",
       "a-very-long-host-name.members.example.org"},
  };
  for (const auto& c : cases) {
    // Adds the address to a failure's message, since the cases share one expectation.
    SCOPED_TRACE(c.url);
    EXPECT_EQ(endpointHost(c.url), c.host);
  }
}

// The result keeps only a view of `authorityPem`, so the argument must outlive it; the string
// literals passed below do. The designated initialisers must stay in the order in which
// BuiltInSettings declares its fields.
BuiltInSettings settingsWith(
    std::variant<std::vector<printing::OrganisationQueue>, printing::QueueListError> queues,
    std::string_view authorityPem,
    std::variant<std::vector<backends::CertificateFacts>, std::string> authorities) {
  return {.version = "1.2.3",
          .endpointUrl = "https://brelm.example.org:8443/drivers/auth",
          .helpPageUrl = "https://printers.example.org/help",
          .printServerAddress = "192.0.2.10",
          .printServerPort = 631,
          .queues = std::move(queues),
          .authorityPem = authorityPem,
          .authorities = std::move(authorities)};
}

// 2028-01-23 00:00:00 UTC
const auto kExpiry = std::chrono::system_clock::time_point(std::chrono::seconds(1832198400));

// Compares the full text, so a change in order, indentation or line ends fails here. The second
// queue's name carries an escape sequence that would clear a terminal: ESC must come out as the
// visible U+241B, with [2J left as plain text. The subject's right-to-left override, U+202E, must
// become U+FFFD. The PEM text need not be a real certificate, because versionText only asks
// whether it is empty.
TEST(VersionText, GivesEverySettingAnAdministratorChecks) {
  EXPECT_EQ(versionText(settingsWith(
                std::vector<printing::OrganisationQueue>{
                    {"office", "/printers/office", "ipps://192.0.2.10:631/printers/office"},
                    {"b\u00fcro\x1B[2J", "/printers/b", "ipps://192.0.2.10:631/printers/b"}},
                "-----BEGIN CERTIFICATE-----...",
                std::vector<backends::CertificateFacts>{
                    {"CN=BRELM CA\u202E, O=Example", "CN=BRELM CA", {}, kExpiry}})),
            "installer-host 1.2.3\n"
            "endpoint host: brelm.example.org\n"
            "endpoint: https://brelm.example.org:8443/drivers/auth\n"
            "help page: https://printers.example.org/help\n"
            "print server: 192.0.2.10, port 631 (IPP over TLS)\n"
            "print queues:\n"
            "  office: ipps://192.0.2.10:631/printers/office\n"
            "  b\u00fcro\u241B[2J: ipps://192.0.2.10:631/printers/b\n"
            "service's certificate authority (built in):\n"
            "  subject: CN=BRELM CA\uFFFD, O=Example\n"
            "  expires: 2028-01-23 00:00:00 UTC\n");
}

// The first two cases span the end of the queue section and the start of the authority section, so
// they also fix that the two are adjacent and in that order.
TEST(VersionText, SaysWhatItCannotShow) {
  struct Case {
    BuiltInSettings settings;
    const char* says;
  };
  const Case cases[] = {
      {settingsWith(std::vector<printing::OrganisationQueue>{}, "", std::string()),
       "print queues: none\nservice's certificate authority: the system's certificate store\n"},
      {settingsWith(printing::QueueListError{"the entry \"x\" has no path"}, "PEM",
                    std::string("cannot load libBrelmTransport.so")),
       "print queues: cannot be read: the entry \"x\" has no path\n"
       "service's certificate authority: built in, cannot be read: cannot load "
       "libBrelmTransport.so\n"},
      {settingsWith(std::vector<printing::OrganisationQueue>{}, "not PEM",
                    std::vector<backends::CertificateFacts>{}),
       "service's certificate authority: built in, but it holds no certificate\n"},
  };
  for (const auto& c : cases) {
    // Searches for a part of the text, since the lines before it are the same in each case; a
    // failure prints the whole report.
    const std::string text = versionText(c.settings);
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace installer_host
