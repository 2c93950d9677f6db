// The transport's own TLS floor, under an OpenSSL configuration that allows TLS 1.0 and 1.1 to
// the whole process (testing/legacy_tls_openssl.cnf, named in OPENSSL_CONF by the test's
// environment: OpenSSL reads it once, when it starts).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "backends/http_curl.h"
#include "testing/libcurl_exchange.h"
#include "testing/loopback_peer.h"

namespace backends {
namespace {

using namespace std::chrono_literals;
using testing_support::LoopbackPeer;
using testing_support::plainLibcurlExchange;

class CurlTransportTlsFloor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::bypassProxiesForLoopback(); }

  // Answers each request with a grant, and counts them.
  LoopbackPeer::Script granting() { return testing_support::grantingAndCounting(requests_); }

  std::atomic<int> requests_ = 0;
};

TEST_F(CurlTransportTlsFloor, RefusesAServerThatSpeaksOnlyTls10And11) {
  LoopbackPeer legacy(LoopbackPeer::Transport::legacyTls, granting());
  // The configuration is in force: libcurl left to itself talks with the peer.
  ASSERT_EQ(plainLibcurlExchange(legacy.url("/"), legacy.caPem()), CURLE_OK)
      << "run with OPENSSL_CONF naming testing/legacy_tls_openssl.cnf";
  ASSERT_EQ(requests_, 1);

  CurlHttpTransport transport({.caPem = legacy.caPem(), .connectTimeout = 5s, .stallTimeout = 5s});
  EXPECT_EQ(transport.send({"POST", legacy.url("/drivers/auth"), {}, R"({"password":"secret"})"}),
            std::nullopt);
  EXPECT_EQ(requests_, 1) << "the request went over TLS 1.0 or 1.1";
}

TEST_F(CurlTransportTlsFloor, SpeaksTls12AndAboveUnderTheSameConfiguration) {
  LoopbackPeer current(LoopbackPeer::Transport::tls, granting());
  CurlHttpTransport transport({.caPem = current.caPem(), .connectTimeout = 5s, .stallTimeout = 5s});
  EXPECT_EQ(transport.send({"POST", current.url("/drivers/auth"), {}, "{}"}), R"({"access":true})");
  EXPECT_EQ(requests_, 1);
}

}  // namespace
}  // namespace backends
