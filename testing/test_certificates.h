// Certificates made for one test run: a new certificate authority and a server certificate it
// signs. Nothing is written to disk, and no two calls share a key.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct TestCertificates {
  std::string caPem;  // the authority's certificate: what a client trusts
  std::string serverCertificatePem;
  std::string serverKeyPem;
};

// What is wrong with a server certificate, for tests of clients that must refuse it.
enum class CertificateFlaw {
  none,
  expired,     // signed by the authority, but its validity ended yesterday
  selfSigned,  // signed by its own key, not by the authority a client trusts
  // signed by the authority, its first name only in the subject's common name: no subject
  // alternative name at all, as certificates were made before browsers stopped reading the name
  nameOnlyInCommonName,
  // the same, with subject alternative names that name no host: an email address and a URI
  altNamesWithoutHost,
  // signed by the authority with SHA-1, below the lowest security level a client should accept
  signedWithSha1,
  // an RSA key of 1024 bits, signed by the authority: below that level as well
  smallRsaKey,
};

// The server's key: an elliptic-curve key on P-256, or an RSA key of 2048 bits, which the RSA key
// transport of TLS 1.2 and below needs (a handshake that signs nothing).
enum class ServerKey { ecP256, rsa2048 };

// The server certificate names each of serverNames, a host name or an IP address, and nothing
// else (nameOnlyInCommonName and altNamesWithoutHost: the first alone, in the common name). Valid
// from an hour ago for a day unless flawed. Throws std::runtime_error when OpenSSL fails.
TestCertificates makeTestCertificates(const std::vector<std::string>& serverNames,
                                      CertificateFlaw flaw = CertificateFlaw::none,
                                      ServerKey key = ServerKey::ecP256);

}  // namespace testing_support
