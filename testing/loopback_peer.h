// A server on 127.0.0.1 that misbehaves below HTTP, for tests of clients that must survive it: for
// each connection it runs the test's script on the raw connection, over TLS with a certificate of
// an authority of its own, or in plain text. Scripts can answer with a fragment, cut the
// connection short with a reset, close without a word, or speak plain HTTP where TLS is due.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "testing/test_certificates.h"

namespace testing_support {

// What a TLS peer accepts, set on its own context: OpenSSL's configuration has no say in it.
struct PeerTls {
  enum class Version { tls1_0, tls1_1, tls1_2, tls1_3 };

  Version lowest = Version::tls1_2;
  Version highest = Version::tls1_3;
  // OpenSSL's security level; 0 lets the peer take what no client should offer.
  int securityLevel = 1;
  // The suites of TLS 1.2 and below, in OpenSSL's syntax ("eNULL"); empty: OpenSSL's default.
  std::string cipherList{};
  // The signature schemes it signs the handshake with ("ECDSA+SHA1"); empty: OpenSSL's default.
  std::string signatureAlgorithms{};
  // The groups of its key exchange ("P-192"); empty: OpenSSL's default.
  std::string groups{};
  CertificateFlaw certificate = CertificateFlaw::none;
  ServerKey key = ServerKey::ecP256;
};

class LoopbackPeer {
 public:
  // TLS as PeerTls{} has it, or plain text.
  enum class Transport { tls, plain };

  // One accepted connection, as a script sees it. Every read and write is bounded in time, so
  // that a client which stops talking cannot hold the peer.
  class Connection {
   public:
    virtual ~Connection() = default;
    // Reads one HTTP request: up to the end of its header block and then the body that
    // "Content-Length" announces. What was read, however short when the client stopped.
    virtual std::string readRequest() = 0;
    // Reads what the client has sent so far, such as a TLS greeting on a plain connection.
    virtual std::string readSome() = 0;
    virtual bool write(std::string_view bytes) = 0;
    // Ends the connection with a reset instead of an orderly close.
    virtual void reset() = 0;
  };

  using Script = std::function<void(Connection&)>;

  // Listens at once; connections are served one after another, and each is closed in order once
  // its script returns, unless the script has reset it. The script runs only on a connection
  // whose handshake succeeded.
  LoopbackPeer(Transport transport, Script script);
  LoopbackPeer(PeerTls tls, Script script);
  ~LoopbackPeer();
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  int port() const;
  // "https://127.0.0.1:PORT" followed by the path.
  std::string url(std::string_view path) const;
  // The authority that signed the peer's certificate (TLS only).
  const std::string& caPem() const;

  // The connections whose handshake succeeded (every connection, in plain text) so far.
  int handshakes() const;
  // Waits until `count` connections in all have been served and closed; false if fewer were
  // within the wait.
  bool waitUntilServed(int count, std::chrono::milliseconds wait) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace testing_support
