// A port on 127.0.0.1 held for one test with nobody serving on it: a peer that refuses every
// connection, or one that lets connections open and then never says a word.
#pragma once

namespace testing_support {

class IdlePort {
 public:
  enum class Kind {
    refusing,  // bound but not listening: each connection is refused at once
    silent,    // listening but never accepting: connections open, and nothing follows
  };

  // Throws std::system_error when the socket cannot be had.
  explicit IdlePort(Kind kind);
  ~IdlePort();

  IdlePort(const IdlePort&) = delete;
  IdlePort& operator=(const IdlePort&) = delete;

  int port() const { return port_; }

  // True when a connection waits to be accepted (silent only).
  bool hasWaitingConnection() const;

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace testing_support
