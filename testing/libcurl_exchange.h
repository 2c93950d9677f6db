// Test support for the transport's tests that prove a setting of the environment is in force:
// the same exchange on libcurl without the transport's own rules, a peer that grants, and the
// environment every loopback exchange needs.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <string>

#include "testing/loopback_peer.h"

namespace testing_support {

// A GET of `url` on libcurl left to its defaults but for the authority, the lowest TLS version and
// the cipher list given (OpenSSL's syntax, "DEFAULT:@SECLEVEL=2"; none: OpenSSL's configuration
// has its say); the reply's body is dropped.
CURLcode plainLibcurlExchange(const std::string& url, const std::string& caPem,
                              long minimumTlsVersion = CURL_SSLVERSION_DEFAULT,
                              const char* cipherList = nullptr);

// The whole reply of a server that grants access, as a LoopbackPeer script writes it.
inline constexpr char kGrantReply[] =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 15\r\n\r\n"
    R"({"access":true})";

// A LoopbackPeer script that answers each request with kGrantReply and counts the requests that
// came whole enough to be read in `requests`.
LoopbackPeer::Script grantingAndCounting(std::atomic<int>& requests);

// A proxy set in the environment must not stand between the client and 127.0.0.1.
void bypassProxiesForLoopback();

}  // namespace testing_support
