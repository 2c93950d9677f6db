/*
 * Checks the host cut out of a URL, for names, IPv4 and bracketed IPv6 addresses, with and without
 * a port, and the exact version text.
 */
#include "programs/installer-host/version_text.h"

#include <gtest/gtest.h>

namespace installer_host {
namespace {

TEST(EndpointHost, IsTheHostWithoutPortOrPath) {
  struct Case {
    std::string_view url;
    std::string_view host;
  };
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
    SCOPED_TRACE(c.url);
    EXPECT_EQ(endpointHost(c.url), c.host);
  }
}

TEST(VersionText, GivesTheVersionAndTheHostOnly) {
  // The whole text is compared, so a port, a path or a further line in it would fail the test.
  EXPECT_EQ(versionText("1.2.3", "https://brelm.example.org:8443/drivers/auth"),
            "installer-host 1.2.3\nendpoint host: brelm.example.org\n");
}

}  // namespace
}  // namespace installer_host
