#include "testing/loopback_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "testing/test_certificates.h"

namespace testing_support {
namespace {

// Long enough for any client under test to say what it has to say; short enough that a client
// which goes quiet cannot hold the peer's thread.
constexpr timeval kIoTimeout{3, 0};
// A request larger than this is not one a test sends; reading stops there.
constexpr std::size_t kMaxRequestBytes = 1024 * 1024;

struct ContextFree {
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Context = std::unique_ptr<SSL_CTX, ContextFree>;

// Reads errno, so nothing that may change it can come between the failed call and this one.
[[noreturn]] void fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// The BIO reads the string's own bytes and copies nothing, so `pem` must outlive it.
std::unique_ptr<BIO, BioFree> bioOf(const std::string& pem) {
  return std::unique_ptr<BIO, BioFree>(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
}

int openSslVersion(PeerTls::Version version) {
  switch (version) {
    case PeerTls::Version::tls1_0:
      return TLS1_VERSION;
    case PeerTls::Version::tls1_1:
      return TLS1_1_VERSION;
    case PeerTls::Version::tls1_2:
      return TLS1_2_VERSION;
    // Leaves the switch for the return below, which also gives a value outside the enum a version.
    case PeerTls::Version::tls1_3:
      break;
  }
  return TLS1_3_VERSION;
}

// The level goes first: OpenSSL refuses a certificate below the level of the context.
Context serverContext(const TestCertificates& certificates, int securityLevel) {
  Context context(SSL_CTX_new(TLS_server_method()));
  if (context) SSL_CTX_set_security_level(context.get(), securityLevel);
  const std::unique_ptr<X509, CertificateFree> certificate(
      PEM_read_bio_X509(bioOf(certificates.serverCertificatePem).get(), nullptr, nullptr, nullptr));
  const std::unique_ptr<EVP_PKEY, KeyFree> key(
      PEM_read_bio_PrivateKey(bioOf(certificates.serverKeyPem).get(), nullptr, nullptr, nullptr));
  // The chain stops at the first failure, so a null context, certificate or key never reaches the
  // calls that use it.
  if (!context || !certificate || !key ||
      SSL_CTX_use_certificate(context.get(), certificate.get()) != 1 ||
      SSL_CTX_use_PrivateKey(context.get(), key.get()) != 1) {
    throw std::runtime_error("loopback peer: TLS set-up failed");
  }
  return context;
}

// What the peer accepts, set on its own context: OpenSSL's configuration then has no say.
void choose(SSL_CTX* context, const PeerTls& tls) {
  if (SSL_CTX_set_min_proto_version(context, openSslVersion(tls.lowest)) != 1 ||
      SSL_CTX_set_max_proto_version(context, openSslVersion(tls.highest)) != 1) {
    throw std::runtime_error("loopback peer: limiting the TLS versions failed");
  }
  if (!tls.cipherList.empty() && SSL_CTX_set_cipher_list(context, tls.cipherList.c_str()) != 1) {
    throw std::runtime_error("loopback peer: no cipher matches " + tls.cipherList);
  }
  if (!tls.signatureAlgorithms.empty() &&
      SSL_CTX_set1_sigalgs_list(context, tls.signatureAlgorithms.c_str()) != 1) {
    throw std::runtime_error("loopback peer: unknown signatures " + tls.signatureAlgorithms);
  }
  if (!tls.groups.empty() && SSL_CTX_set1_groups_list(context, tls.groups.c_str()) != 1) {
    throw std::runtime_error("loopback peer: unknown groups " + tls.groups);
  }
}

// The announced body length in a header block; 0 when there is none or it cannot be read.
std::size_t contentLength(std::string_view head) {
  // The name starts with the line break before it, so it matches only at the start of a header
  // line, not inside another header's value.
  constexpr std::string_view kName = "\r\ncontent-length:";
  for (std::size_t at = head.find("\r\n"); at != std::string_view::npos;
       at = head.find("\r\n", at + 2)) {
    // The view does not end in a null character; the size check keeps the comparison inside it.
    if (head.size() - at >= kName.size() &&
        strncasecmp(head.data() + at, kName.data(), kName.size()) == 0) {
      std::size_t length = 0;
      for (std::size_t i = at + kName.size(); i < head.size(); ++i) {
        const char c = head[i];
        if (c == ' ' || c == '\t') continue;
        if (c < '0' || c > '9') break;
        // For "Content-Length: 15" the blank is skipped, then 1 becomes 1 * 10 + 5 = 15; the line
        // break or the end of the view ends the number.
        length = length * 10 + static_cast<std::size_t>(c - '0');
        // Capping at each digit keeps a long number from overflowing. The cap makes readRequest()
        // go on until readInto() refuses at the same limit.
        if (length > kMaxRequestBytes) return kMaxRequestBytes;
      }
      return length;
    }
  }
  return 0;
}

// Owns the accepted socket and closes it once, in reset() or in the destructor. A negative socket_
// means that it has been reset; a null ssl_ means plain text.
class SocketConnection final : public LoopbackPeer::Connection {
 public:
  SocketConnection(int socket, SSL_CTX* context) : socket_(socket) {
    // Set before the handshake, so that SSL_accept is bounded too and a client that connects and
    // stays silent cannot hold the thread. The limit holds for each wait on the socket, not for
    // the whole connection.
    setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &kIoTimeout, sizeof kIoTimeout);
    setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &kIoTimeout, sizeof kIoTimeout);
    if (context != nullptr) {
      ssl_.reset(SSL_new(context));
      if (!ssl_ || SSL_set_fd(ssl_.get(), socket_) != 1 || SSL_accept(ssl_.get()) != 1) {
        handshakeFailed_ = true;
      }
    }
  }

  ~SocketConnection() override {
    if (socket_ < 0) return;
    // Tells the client that the stream ends here and does not wait for its answer. After a failed
    // handshake there is no session to end, so the socket is just closed.
    if (ssl_ && !handshakeFailed_) SSL_shutdown(ssl_.get());
    ::close(socket_);
  }

  bool handshakeFailed() const { return handshakeFailed_; }

  std::string readRequest() override {
    std::string bytes;
    std::size_t headEnd = std::string::npos;
    // The whole text is searched again after each read, since the blank line may arrive split over
    // two of them.
    while ((headEnd = bytes.find("\r\n\r\n")) == std::string::npos) {
      if (!readInto(bytes)) return bytes;
    }
    // The 4 is the length of the blank line's "\r\n\r\n". With the headers ending at 40 and 15
    // bytes announced, reading goes on until 59 bytes are there; bytes beyond that which came in
    // the same read are returned too.
    const std::size_t total =
        headEnd + 4 + contentLength(std::string_view(bytes).substr(0, headEnd));
    while (bytes.size() < total) {
      if (!readInto(bytes)) break;
    }
    return bytes;
  }

  // Makes one read of at most 16 KiB. The result is empty after a close, a timeout, an error or a
  // reset.
  std::string readSome() override {
    std::string bytes;
    readInto(bytes);
    return bytes;
  }

  bool write(std::string_view bytes) override {
    // One call may take only part of the bytes, so the rest is offered again. After a reset this
    // returns false, unless there was nothing to write.
    while (!bytes.empty() && socket_ >= 0) {
      const long written = ssl_
                               ? SSL_write(ssl_.get(), bytes.data(), static_cast<int>(bytes.size()))
                               : ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (written <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return bytes.empty();
  }

  void reset() override {
    if (socket_ < 0) return;
    // A zero linger time makes close send a reset and drop whatever is still unsent.
    const linger abort{1, 0};
    setsockopt(socket_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(socket_);
    // Makes later reads and writes fail, and keeps the destructor from closing a descriptor number
    // that may by then belong to something else.
    socket_ = -1;
  }

 private:
  bool readInto(std::string& bytes) {
    // Checked before the read, so the text can end up to one buffer, less a byte, above the limit.
    if (socket_ < 0 || bytes.size() >= kMaxRequestBytes) return false;
    char buffer[16 * 1024];
    const long got = ssl_ ? SSL_read(ssl_.get(), buffer, sizeof buffer)
                          : ::recv(socket_, buffer, sizeof buffer, 0);
    // Zero is the client's close, a negative value an error or a timeout; each ends the reading.
    if (got <= 0) return false;
    bytes.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  int socket_;
  std::unique_ptr<SSL, SslFree> ssl_;
  bool handshakeFailed_ = false;
};

}  // namespace

struct LoopbackPeer::State {
  Script script;
  std::string caPem;
  Context context;
  int listener = -1;
  int port = 0;
  // serve() polls the first end; the destructor writes to the second.
  int wake[2] = {-1, -1};
  std::thread thread;

  mutable std::mutex mutex;
  mutable std::condition_variable connectionEnded;
  int handshakes = 0;
  int served = 0;

  void useTls(const PeerTls& tls) {
    const TestCertificates certificates =
        makeTestCertificates({"127.0.0.1", "localhost"}, tls.certificate, tls.key);
    caPem = certificates.caPem;
    context = serverContext(certificates, tls.securityLevel);
    choose(context.get(), tls);
  }

  void listen() {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) fail("socket");
    // The port stays zero, so the system picks a free one; getsockname then writes it into this
    // same address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::listen(listener, 16) != 0 || ::pipe2(wake, O_CLOEXEC) != 0) {
      // close may change errno, which fail() reads, so the first error is kept across it.
      const int error = errno;
      ::close(listener);
      errno = error;
      fail("listening on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    // Started last, because serve() uses the listener, the pipe and the context at once.
    thread = std::thread([this] { serve(); });
  }

  void serve() {
    // Writing to a connection the client has closed must fail that write, not end the process.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // Blocks the signal on this thread alone. Plain writes pass MSG_NOSIGNAL, but SSL_write has no
    // such flag and depends on this.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    while (true) {
      pollfd waiting[2] = {{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
      if (::poll(waiting, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Looked at before the listener, so that a stop goes before connections still waiting.
      if (waiting[1].revents != 0) return;
      const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (socket < 0) continue;
      {
        // The inner scope closes the connection before it is counted as served, so a test that
        // waitUntilServed() has released finds it closed.
        SocketConnection connection(socket, context.get());
        if (!connection.handshakeFailed()) {
          count(handshakes);
          // The script must not throw: nothing on this thread catches, and the process would end.
          script(connection);
        }
      }
      // Connections whose handshake failed count here as well, though not in `handshakes`.
      count(served);
    }
  }

  void count(int& counter) {
    {
      const std::lock_guard lock(mutex);
      ++counter;
    }
    // Notified after the lock is released, so that a woken waiter need not wait for it again.
    connectionEnded.notify_all();
  }
};

LoopbackPeer::LoopbackPeer(Transport transport, Script script) : state_(std::make_unique<State>()) {
  state_->script = std::move(script);
  if (transport == Transport::tls) state_->useTls({});
  state_->listen();
}

LoopbackPeer::LoopbackPeer(PeerTls tls, Script script) : state_(std::make_unique<State>()) {
  state_->script = std::move(script);
  state_->useTls(tls);
  state_->listen();
}

LoopbackPeer::~LoopbackPeer() {
  const char stop = 0;
  static_cast<void>(::write(state_->wake[1], &stop, 1));
  // Waits for a script that is still running. The descriptors are closed only afterwards, because
  // serve() uses them until it returns.
  state_->thread.join();
  ::close(state_->wake[0]);
  ::close(state_->wake[1]);
  ::close(state_->listener);
}

int LoopbackPeer::port() const { return state_->port; }

// The scheme is https for a plain peer too, so that a client can be made to speak TLS to it.
std::string LoopbackPeer::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(state_->port) + std::string(path);
}

const std::string& LoopbackPeer::caPem() const { return state_->caPem; }

int LoopbackPeer::handshakes() const {
  const std::lock_guard lock(state_->mutex);
  return state_->handshakes;
}

bool LoopbackPeer::waitUntilServed(int count, std::chrono::milliseconds wait) const {
  std::unique_lock lock(state_->mutex);
  // Handshakes wake the waiter as well, so the condition is checked on each wake; if it holds
  // already, there is no wait.
  return state_->connectionEnded.wait_for(lock, wait,
                                          [this, count] { return state_->served >= count; });
}

}  // namespace testing_support
