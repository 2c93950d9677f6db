// The TLS facts (tls_session_facts.h) of a libcurl handle's connection.
#pragma once

#include <curl/curl.h>

#include <optional>

#include "backends/tls_session_facts.h"

namespace backends {

// The facts of the handle's connection while a transfer's callback runs on it (TlsWitness);
// nothing when it has no TLS connection of libcurl's OpenSSL back end.
std::optional<TlsSessionFacts> tlsSessionFacts(CURL* curl);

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
