// A server on 127.0.0.1 that misbehaves below HTTP, for tests of clients that must survive it: for
// each connection it runs the test's script on the raw connection, over TLS with a certificate of
// an authority of its own, or in plain text. Scripts can answer with a fragment, cut the
// connection short with a reset, close without a word, or speak plain HTTP where TLS is due.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace testing_support {

class LoopbackPeer {
 public:
  enum class Transport {
    tls,
    // TLS 1.0 and 1.1 only, at the lowest security level, for clients that must refuse them.
    // OpenSSL's own configuration may forbid them to the whole process, the peer included.
    legacyTls,
    // TLS 1.2 alone, whatever OpenSSL's configuration allows the process.
    tls12Only,
    plain,
  };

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
  // its script returns, unless the script has reset it.
  LoopbackPeer(Transport transport, Script script);
  ~LoopbackPeer();
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  int port() const;
  // "https://127.0.0.1:PORT" followed by the path.
  std::string url(std::string_view path) const;
  // The authority that signed the peer's certificate (TLS only).
  const std::string& caPem() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace testing_support
