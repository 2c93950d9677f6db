// The transport's own TLS floor, under an OpenSSL configuration that allows TLS 1.0 and 1.1 to
// the whole process (testing/legacy_tls_openssl.cnf, named in OPENSSL_CONF by the test's
// environment: OpenSSL reads it once, when it starts).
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

// An exchange on libcurl left to its defaults, the authority given.
CURLcode plainLibcurlExchange(const std::string& url, const std::string& caPem) {
  CURL* const curl = curl_easy_init();
  std::string pem = caPem;
  curl_blob blob{pem.data(), pem.size(), CURL_BLOB_COPY};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
  const CURLcode result = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return result;
}

class CurlTransportTlsFloor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  }

  // Answers each request with a grant, and counts them.
  LoopbackPeer::Script granting() {
    return [this](LoopbackPeer::Connection& connection) {
      if (!connection.readRequest().empty()) ++requests_;
      connection.write(kGrant);
    };
  }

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
