// HTTP transport backend on libcurl: implements platform::HttpTransport.
//
// HTTPS only, on TLS 1.2 or later at OpenSSL's security level 2 or higher (or the system
// configuration's higher minimum and level), with the certificate and host-name validation of
// the system's trust store or of certificates given instead; a server's name counts only in its
// certificate's subject alternative names, which must name a host or an IP address. Redirects
// are followed within the request's origin alone (https, the same host and port), five at most,
// with libcurl's rules for the method (same_origin_redirect.h); a redirect elsewhere is not
// followed and its own body is the reply, and a sixth is a failed transport. A silent or stalled
// peer is given up after the time-outs, and any exchange after the total time-out, redirects
// included; a reply body larger than the cap, or in a transfer coding other than chunked (the
// request asks for none), counts as a failed transport. The transfer waits on the network in
// short slices and calls the host's hook between them. The session's TLS keys are never logged,
// whatever the environment says; the administrator's log, when given a sink, gets an account of
// each exchange that never holds the request's body or its header values.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "backends/tls_session_facts.h"
#include "platform/http_transport.h"

namespace backends {

class CurlHttpTransport final : public platform::HttpTransport {
 public:
  struct Options {
    // PEM certificates trusted instead of the system's store; empty for the system's store.
    std::string caPem;
    std::chrono::seconds connectTimeout{60};
    // Given up when less than one byte a second arrives for this long (libcurl averages over a
    // few seconds, so the end may come up to about six seconds later).
    std::chrono::seconds stallTimeout{60};
    // The whole exchange, however steadily a peer trickles: the installer waits no longer.
    std::chrono::seconds totalTimeout{120};
    std::size_t maxReplyBytes = 1024 * 1024;
    // Called at short intervals (a few tens of milliseconds at most) on the thread that called
    // send, while the exchange waits on the network; when it returns false the exchange is given
    // up at once and counts as a failed transport. Empty: just wait.
    std::function<bool()> whileBlocked{};
    // The administrator's log: one line for each request sent (the address, TLS version and
    // cipher, the server's certificate, the HTTP status, the reply's size, the time taken), one
    // for each redirect followed and one for the end, a failure's cause in plain words beside
    // libcurl's own message. Empty: nothing is told.
    std::function<void(std::string_view)> log{};
  };

  // What a connection to a server showed, without a request sent.
  struct ConnectionCheck {
    // Connected, the handshake done and the server's certificate and name accepted.
    bool trusted = false;
    // Why not, in plain words beside libcurl's message; empty when trusted.
    std::string failure;
    std::string address;  // "127.0.0.1 port 47443", or empty when nothing was reached
    // The TLS version, the suite and the chain the server presented, trusted or not; nothing
    // when the handshake never reached the server's certificates.
    std::optional<TlsSessionFacts> tls;
    // From the start to the end of each step; zero for a step not reached (libcurl tells the
    // connection's and the handshake's only of a handshake that succeeded).
    std::chrono::microseconds nameResolved{}, connected{}, certificatesReceived{}, tlsDone{};
  };

  explicit CurlHttpTransport(Options options);

  // Sets libcurl up for the process, and OpenSSL behind it with the algorithms of a handshake,
  // which the first exchange would otherwise do; sends nothing.
  void prepare() override;
  std::optional<std::string> send(const platform::HttpRequest& request) override;

  // Connects to the server of the https address as send would, with the same trust, TLS floor,
  // name rule, time-outs and proxies, and ends there: no request is sent, so nothing of a
  // credential can leave. The log is not told.
  ConnectionCheck checkConnection(const std::string& url);

 private:
  Options options_;
};

}  // namespace backends
