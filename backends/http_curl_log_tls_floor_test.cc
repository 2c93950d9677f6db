// The administrator's log and the service check on a server below the TLS floor, under an
// OpenSSL configuration that allows TLS 1.0 and 1.1 to the whole process
// (testing/legacy_tls_openssl.cnf, named in OPENSSL_CONF by the test's environment), so that the
// refusal is the transport's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "backends/http_curl.h"
#include "testing/libcurl_exchange.h"
#include "testing/loopback_peer.h"

namespace backends {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing_support::LoopbackPeer;

TEST(TransportLogTlsFloor, SaysTheServerIsBelowTls12) {
  testing_support::bypassProxiesForLoopback();
  std::atomic<int> requests = 0;
  LoopbackPeer legacy(LoopbackPeer::Transport::legacyTls,
                      testing_support::grantingAndCounting(requests));
  ASSERT_EQ(testing_support::plainLibcurlExchange(legacy.url("/"), legacy.caPem()), CURLE_OK)
      << "run with OPENSSL_CONF naming testing/legacy_tls_openssl.cnf";

  std::vector<std::string> lines;
  CurlHttpTransport transport(
      {.caPem = legacy.caPem(),
       .connectTimeout = 5s,
       .stallTimeout = 5s,
       .log = [&lines](std::string_view line) { lines.emplace_back(line); }});
  EXPECT_EQ(transport.send({"POST", legacy.url("/drivers/auth"), {}, R"({"password":"secret"})"}),
            std::nullopt);
  EXPECT_THAT(
      lines,
      ElementsAre(HasSubstr("TLS below 1.2: the server offers no TLS version of 1.2 or later")));

  const auto check = transport.checkConnection(legacy.url("/drivers/auth"));
  EXPECT_FALSE(check.trusted);
  EXPECT_THAT(check.failure, HasSubstr("TLS below 1.2"));
  EXPECT_EQ(requests, 1) << "only the plain exchange's request";
}

}  // namespace
}  // namespace backends
