// The transport's TLS floor under an OpenSSL configuration stricter than it: TLS 1.3 at least
// (testing/tls13_only_openssl.cnf, named in OPENSSL_CONF by the test's environment: OpenSSL reads
// it once, when it starts). The transport's own minimum must not lower the configuration's.
#include <curl/curl.h>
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

TEST(CurlTransportUnderAStrictConfiguration, KeepsTheConfigurationsHigherMinimum) {
  testing_support::bypassProxiesForLoopback();
  std::atomic<int> requests = 0;
  LoopbackPeer peer(LoopbackPeer::Transport::tls12Only,
                    testing_support::grantingAndCounting(requests));
  // The configuration is in force, and a client's minimum of TLS 1.2 would lower it.
  ASSERT_NE(plainLibcurlExchange(peer.url("/"), peer.caPem(), CURL_SSLVERSION_DEFAULT), CURLE_OK)
      << "run with OPENSSL_CONF naming testing/tls13_only_openssl.cnf";
  ASSERT_EQ(plainLibcurlExchange(peer.url("/"), peer.caPem(), CURL_SSLVERSION_TLSv1_2), CURLE_OK);
  ASSERT_EQ(requests, 1);

  CurlHttpTransport transport({.caPem = peer.caPem(), .connectTimeout = 5s, .stallTimeout = 5s});
  EXPECT_EQ(transport.send({"POST", peer.url("/drivers/auth"), {}, R"({"password":"secret"})"}),
            std::nullopt);
  EXPECT_EQ(requests, 1) << "the request went over TLS 1.2";
}

}  // namespace
}  // namespace backends
