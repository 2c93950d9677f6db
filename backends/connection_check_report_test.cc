/*
 * Checks the report's text against hand-made connection checks, with no network involved. A fixed
 * current time keeps the dates and remaining days the same on every run. One test compares a whole
 * successful report, one moves the server certificate's end across the warning limits, and one
 * covers a connection that failed before TLS.
 */
#include "backends/connection_check_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace backends {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// 2026-12-19 00:00:00 UTC
const auto kNow = std::chrono::system_clock::time_point(std::chrono::seconds(1797638400));

// A successful check with a chain of two, the server's certificate first. Only the first one's end
// varies; the second has 3650 days left, so a warning in the report can come only from the
// server's.
CurlHttpTransport::ConnectionCheck trustedCheck(std::chrono::system_clock::duration leftToServer) {
  CurlHttpTransport::ConnectionCheck check;
  check.trusted = true;
  check.address = "127.0.0.1 port 47443";
  check.tls = TlsSessionFacts{
      "TLSv1.3",
      "TLS_AES_256_GCM_SHA384",
      {{"CN=localhost", "CN=Example CA", {"DNS:localhost", "IP:127.0.0.1"}, kNow + leftToServer},
       {"CN=Example CA", "CN=Example Root", {}, kNow + 3650 * 24h}}};
  // Times under a millisecond show that the zeros after the point are kept: 41 microseconds must
  // read 0.041 ms.
  check.nameResolved = 41us;
  check.connected = 170us;
  check.tlsDone = 6846us;
  return check;
}

TEST(ConnectionCheckReport, ShowsTheConnectionAndEachCertificateOfTheChain) {
  // Compares the full text, so a change to the wording, spacing or order of the report has to be
  // made here too.
  EXPECT_EQ(
      connectionCheckReport("https://localhost:47443/drivers/auth", trustedCheck(400 * 24h), kNow),
      "Checking https://localhost:47443/drivers/auth (connection only: no request is sent)\n"
      "  address reached: 127.0.0.1 port 47443\n"
      "  TLS: TLSv1.3, cipher TLS_AES_256_GCM_SHA384\n"
      "  certificate 1 (the server's):\n"
      "    subject: CN=localhost\n"
      "    issuer: CN=Example CA\n"
      "    names: DNS:localhost, IP:127.0.0.1\n"
      "    expires: 2028-01-23 00:00:00 UTC (400 days left)\n"
      "  certificate 2:\n"
      "    subject: CN=Example CA\n"
      "    issuer: CN=Example Root\n"
      "    names: (none)\n"
      "    expires: 2036-12-16 00:00:00 UTC (3650 days left)\n"
      "  times from the start: name resolved 0.041 ms, connected 0.170 ms, TLS handshake "
      "done 6.846 ms\n"
      "The endpoint answered and is trusted.\n");
}

TEST(ConnectionCheckReport, WarnsOfACertificateEndingWithinThirtyDays) {
  struct Case {
    std::chrono::system_clock::duration left;
    const char* says;
    bool warns;
  };
  // One second on either side of 30 days shows that the warning follows the exact time. 36 hours
  // checks the singular "day", and one second left still counts as unexpired, with 0 days.
  const Case cases[] = {
      {30 * 24h + 1s, "(30 days left)", false},
      {30 * 24h - 1s, "(29 days left)", true},
      {36h, "(1 day left)", true},
      {1s, "(0 days left)", true},
      {-1h, "(expired)\n    WARNING: this certificate has expired", true},
  };
  for (const auto& c : cases) {
    const std::string report = connectionCheckReport("https://x/", trustedCheck(c.left), kNow);
    EXPECT_THAT(report, HasSubstr(c.says)) << c.says;
    const std::string warning = "WARNING";
    EXPECT_EQ(report.find(warning) != std::string::npos, c.warns) << c.says;
  }
}

TEST(ConnectionCheckReport, EndsWithWhyWhenTheEndpointCannotBeUsed) {
  // Only the failure and the name lookup are filled in; the address, the TLS facts and the later
  // times stay empty, as when the server refuses the connection.
  CurlHttpTransport::ConnectionCheck check;
  check.failure = "connection refused: nothing answers at that address and port (libcurl: x)";
  check.nameResolved = 60us;
  const std::string report = connectionCheckReport("https://localhost:1/", check, kNow);
  EXPECT_THAT(report, HasSubstr("  address reached: none\n"));
  // The colon matters: the line of times holds "TLS handshake" in every report.
  EXPECT_THAT(report, Not(HasSubstr("TLS:")));
  EXPECT_THAT(report, HasSubstr("name resolved 0.060 ms, connected not reached, TLS handshake "
                                "done not reached\n"));
  EXPECT_THAT(report, ::testing::EndsWith("The endpoint cannot be used: connection refused: "
                                          "nothing answers at that address and port (libcurl: "
                                          "x)\n"));
}

}  // namespace
}  // namespace backends
