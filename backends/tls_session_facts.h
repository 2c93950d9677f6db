// What a TLS connection of libcurl's OpenSSL back end shows of itself: the protocol version, the
// cipher and the certificates the server sent, for the administrator's log and the service check.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace backends {

struct CertificateFacts {
  std::string subject;  // one line, as OpenSSL prints a name: "CN=localhost, O=Example"
  std::string issuer;
  // The subject alternative names: "DNS:localhost", "IP:127.0.0.1".
  std::vector<std::string> names;
  std::chrono::system_clock::time_point notAfter;
};

struct TlsSessionFacts {
  std::string version;  // "TLSv1.3"
  std::string cipher;   // "TLS_AES_256_GCM_SHA384"
  // The server's certificate first, then the rest of the chain as the server sent it.
  std::vector<CertificateFacts> chain;
};

// Each certificate of a PEM text, in its order; nothing for a text that holds none or that
// OpenSSL cannot read.
std::vector<CertificateFacts> certificatesInPem(const std::string& pem);

// The server's certificate in a few words, for one line of a log: its subject and its issuer.
std::string certificateSummary(const TlsSessionFacts& facts);

}  // namespace backends
