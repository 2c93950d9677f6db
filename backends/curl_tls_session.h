// The TLS facts (tls_session_facts.h) of a libcurl handle's connection.
#pragma once

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <chrono>
#include <optional>

#include "backends/tls_session_facts.h"

namespace backends {

// The facts of the handle's connection while a transfer's callback runs on it (TlsWitness);
// nothing when it has no TLS connection of libcurl's OpenSSL back end.
std::optional<TlsSessionFacts> tlsSessionFacts(CURL* curl);

// The facts of a handshake in progress, the chain as the server sent it: what OpenSSL is about to
// verify, trusted or not.
TlsSessionFacts handshakeFacts(SSL* ssl, STACK_OF(X509) * presented);

// What the server presented, noted while OpenSSL verifies its certificates (curl_tls_policy.h):
// the only moment an untrusted chain can be seen, since the handshake ends right after.
struct PresentedTls {
  // When libcurl set up the TLS context: its connection to the server is up, the handshake about
  // to start (libcurl tells its own connection time only of a handshake that succeeded).
  std::optional<std::chrono::steady_clock::time_point> connectedAt{};
  std::optional<TlsSessionFacts> facts{};
  std::chrono::steady_clock::time_point at{};
};

// Reads the facts once the connection is up and before the request goes out, the only moment
// libcurl shows them for sure (after the transfer the connection is no longer the handle's).
// With endBeforeTheRequest, the transfer ends there (CURLE_ABORTED_BY_CALLBACK) and nothing at
// all is sent.
struct TlsWitness {
  CURL* curl = nullptr;
  bool endBeforeTheRequest = false;
  std::optional<TlsSessionFacts> facts{};

  // Sets itself on the handle as its CURLOPT_PREREQFUNCTION; false when libcurl refuses.
  bool watch(CURL* handle);

 private:
  static int beforeRequest(void* witness, char*, char*, int, int);
};

}  // namespace backends
