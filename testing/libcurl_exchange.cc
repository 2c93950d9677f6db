/*
 * Gives tests a bare libcurl exchange, a ready LoopbackPeer script and a way round proxies. The
 * exchange blocks until it ends and returns libcurl's code, not the HTTP status. The script runs
 * on the peer's thread, hence the atomic counter.
 */
#include "testing/libcurl_exchange.h"

#include <stdlib.h>

namespace testing_support {
namespace {

// Any return but the full size, 15 for 1 and 15, makes libcurl abort with a write error.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

}  // namespace

CURLcode plainLibcurlExchange(const std::string& url, const std::string& caPem,
                              long minimumTlsVersion, const char* cipherList) {
  CURL* const curl = curl_easy_init();
  std::string pem = caPem;
  curl_blob blob{pem.data(), pem.size(), CURL_BLOB_COPY};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, minimumTlsVersion);
  if (cipherList != nullptr) curl_easy_setopt(curl, CURLOPT_SSL_CIPHER_LIST, cipherList);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
  const CURLcode result = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return result;
}

LoopbackPeer::Script grantingAndCounting(std::atomic<int>& requests) {
  // The script keeps a reference, so the counter must outlive the peer. Counting before writing
  // means a client that has its reply finds the request counted.
  return [&requests](LoopbackPeer::Connection& connection) {
    if (!connection.readRequest().empty()) ++requests;
    connection.write(kGrantReply);
  };
}

void bypassProxiesForLoopback() {
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
}

}  // namespace testing_support
