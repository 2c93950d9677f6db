// The transport's TLS floor under an OpenSSL configuration stricter than it: TLS 1.3 at least
// (testing/tls13_only_openssl.cnf, named in OPENSSL_CONF by the test's environment: OpenSSL reads
// it once, when it starts). The transport's own minimum must not lower the configuration's.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <string>

#include "backends/http_curl.h"
#include "testing/loopback_peer.h"

namespace backends {
namespace {

using namespace std::chrono_literals;
using testing_support::LoopbackPeer;

constexpr char kGrant[] =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 15\r\n\r\n"
    R"({"access":true})";

std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// An exchange on libcurl with the given minimum version, the authority given.
CURLcode libcurlExchange(const std::string& url, const std::string& caPem, long minimumVersion) {
  CURL* const curl = curl_easy_init();
  std::string pem = caPem;
  curl_blob blob{pem.data(), pem.size(), CURL_BLOB_COPY};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, minimumVersion);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
  const CURLcode result = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return result;
}

TEST(CurlTransportUnderAStrictConfiguration, KeepsTheConfigurationsHigherMinimum) {
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  std::atomic<int> requests = 0;
  LoopbackPeer peer(LoopbackPeer::Transport::tls12Only,
                    [&requests](LoopbackPeer::Connection& connection) {
                      if (!connection.readRequest().empty()) ++requests;
                      connection.write(kGrant);
                    });
  // The configuration is in force, and a client's minimum of TLS 1.2 would lower it.
  ASSERT_NE(libcurlExchange(peer.url("/"), peer.caPem(), CURL_SSLVERSION_DEFAULT), CURLE_OK)
      << "run with OPENSSL_CONF naming testing/tls13_only_openssl.cnf";
  ASSERT_EQ(libcurlExchange(peer.url("/"), peer.caPem(), CURL_SSLVERSION_TLSv1_2), CURLE_OK);
  ASSERT_EQ(requests, 1);

  CurlHttpTransport transport({.caPem = peer.caPem(), .connectTimeout = 5s, .stallTimeout = 5s});
  EXPECT_EQ(transport.send({"POST", peer.url("/drivers/auth"), {}, R"({"password":"secret"})"}),
            std::nullopt);
  EXPECT_EQ(requests, 1) << "the request went over TLS 1.2";
}

}  // namespace
}  // namespace backends
