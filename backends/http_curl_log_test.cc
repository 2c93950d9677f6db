// The transport's account of its exchanges for the administrator's log, and its check of a
// server without a request: each failure in its plain words, and never a byte of what was sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "backends/http_curl.h"
#include "testing/eight_bit_locale.h"
#include "testing/https_test_server.h"
#include "testing/idle_port.h"
#include "testing/libcurl_exchange.h"
#include "testing/loopback_peer.h"
#include "testing/test_certificates.h"

namespace backends {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing_support::CertificateFlaw;
using testing_support::HttpsTestServer;
using testing_support::IdlePort;
using testing_support::LoopbackPeer;
using testing_support::Reply;

// What the request carries that the log must never hold: a password with multi-byte characters
// and a line feed in it, in the body, and a header's value.
const std::string kPassword = "s3cr\xC3\xA9t-\xE2\x82\xAC-pw\n";
const std::string kBody = "{\"login\":\"alice\",\"password\":\"" + kPassword + "\"}";
constexpr const char* kHeaderValue = "token-value-8675309";
// The transport's cap on a reply. The case over the cap sends 4097 bytes; the reply that quotes
// the request has to stay below it, or that case would fail instead of logging its HTTP 400.
constexpr std::size_t kCap = 4096;
// Both versions lie below the transport's floor of TLS 1.2. OpenSSL 3 speaks them at security
// level 0 alone, so the level is lowered for the server to offer them at all.
const testing_support::PeerTls kLegacyTls{.lowest = testing_support::PeerTls::Version::tls1_0,
                                          .highest = testing_support::PeerTls::Version::tls1_1,
                                          .securityLevel = 0};

// The server of one case, kept alive for its exchange, and where to send to.
struct Scene {
  // A pointer to void still destroys the object by its real type, so one field can hold an HTTPS
  // server, a loopback peer or an idle port. Null when the case needs none.
  std::shared_ptr<void> server;
  std::string url;
  // Empty leaves the transport on the system's store, which serves the cases that end before a
  // certificate is looked at.
  std::string caPem;
};

// One row of a test's table. The scene is a function, so its server starts when the row's turn
// comes and is gone before the next row's.
struct Case {
  const char* what;
  std::function<Scene()> scene;
  // Texts that must each stand somewhere in the log; their order and the line they are found in
  // are not checked.
  std::vector<std::string> logHolds;
  std::function<bool()> whileBlocked{};
};

// Hands over the server's own authority, so that its certificate fails only for the flaw or name a
// case gives it, unless the case replaces caPem.
Scene onServer(std::shared_ptr<HttpsTestServer> server, const char* path = "/drivers/auth") {
  return {server, server->url(path), server->caPem()};
}

// A peer whose script decides each byte of the reply. A plain one has no certificate, hence no
// authority to trust.
Scene onPeer(LoopbackPeer::Transport transport, LoopbackPeer::Script script) {
  auto peer = std::make_shared<LoopbackPeer>(transport, std::move(script));
  return {peer, peer->url("/drivers/auth"),
          transport == LoopbackPeer::Transport::plain ? std::string() : peer->caPem()};
}

// The head comes without its final line break, which is added here. With "HTTP/1.1 200 OK" and
// "{}" the reply announces a Content-Length of 2.
std::string httpReply(std::string_view head, std::string_view body) {
  return std::string(head) + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + std::string(body);
}

// The endpoint comes back with the lines because its port is known only once the scene is built,
// and the line prefixes are compared with it.
struct ExchangeLog {
  std::string endpoint;
  std::vector<std::string> lines;
};

// Sends the request on a thread of its own, so that a transport that never gives up fails the
// test instead of hanging it; returns the lines the log was told.
ExchangeLog logOfOneExchange(const Case& c) {
  // Declared first and so destroyed last: the server outlives the transport and the exchange that
  // uses it.
  const Scene scene = c.scene();
  std::vector<std::string> lines;
  // The total of 3 s bounds the cases where nobody answers, well inside the 20 s waited for below.
  // The sink copies each line, as the view is good for the call alone.
  CurlHttpTransport transport(
      {.caPem = scene.caPem,
       .connectTimeout = 2s,
       .stallTimeout = 2s,
       .totalTimeout = 3s,
       .maxReplyBytes = kCap,
       .whileBlocked = c.whileBlocked,
       .log = [&lines](std::string_view line) { lines.emplace_back(line); }});
  const platform::HttpRequest request{
      "POST", scene.url, {{"token", kHeaderValue}, {"Content-Type", "application/json"}}, kBody};
  // The policy has to be named: by default the call may be deferred until get, and wait_for would
  // then report deferred, not ready. The lambda refers to locals declared above it, which outlive
  // the future.
  auto sent = std::async(std::launch::async, [&] { return transport.send(request); });
  EXPECT_EQ(sent.wait_for(20s), std::future_status::ready) << c.what << ": never gave up";
  // The reply is dropped, since cases that succeed and cases that fail share this function. Once
  // get returns, the other thread has finished with lines and they can be read here.
  sent.get();
  return {scene.url, lines};
}

class TransportLog : public ::testing::Test {
 protected:
  // libcurl takes proxies from the environment, and one set there would stand between the
  // transport and the local servers. It has to be done before the first transfer.
  static void SetUpTestSuite() { testing_support::bypassProxiesForLoopback(); }
};

// Each row runs one exchange. The loop at the end looks for the row's own texts in the whole log,
// then holds each line to the common rules: the endpoint first, and nothing of the request's body
// or header value.
TEST_F(TransportLog, TellsEachExchangeAndWhyItFailedWithoutWhatWasSent) {
  const Case cases[] = {
      {"a reply",
       [] {
         auto server = std::make_shared<HttpsTestServer>();
         // This body is 15 bytes long, the size both the request's line and the end line must
         // give.
         server->setReply({.body = R"({"access":true})"});
         return onServer(server);
       },
       {"exchange with https://127.0.0.1:", "/drivers/auth: POST: reached 127.0.0.1 port ",
        "TLSv1.", "server certificate \"CN=localhost\" issued by \"CN=", "HTTP 200, reply 15 bytes",
        "/drivers/auth: done: HTTP 200, reply 15 bytes, 0 redirects followed"}},
      {"a reply that quotes the request",
       [] {
         return onPeer(LoopbackPeer::Transport::tls, [](LoopbackPeer::Connection& connection) {
           // The request comes back as the reply's body, so a log that quoted replies would give
           // the password away. The 400 is still a reply: the exchange ends as done, not as
           // failed.
           const std::string request = connection.readRequest();
           connection.write(httpReply("HTTP/1.1 400 Bad Request", request));
         });
       },
       {"HTTP 400, reply "}},
      {"redirects, one of them to an address holding the password",
       [] {
         auto server = std::make_shared<HttpsTestServer>();
         // 307 and 308 keep the method, so all three requests are logged as POST. The first target
         // carries the start of the password, which the check for "s3cr" would find if a
         // redirect's address were logged.
         server->setReplyFor("/drivers/auth",
                             Reply::redirectTo(server->url("/next?pw=s3cr%C3%A9t"), 307));
         server->setReplyFor("/next", Reply::redirectTo(server->url("/last"), 308));
         server->setReplyFor("/last", {.body = "{}"});
         return onServer(server);
       },
       {"/drivers/auth: POST: reached", "HTTP 307", "/drivers/auth, redirect 1: POST: reached",
        "HTTP 308", "/drivers/auth, redirect 2: POST: reached", "2 redirects followed"}},
      {"a redirect to another origin",
       [] {
         auto server = std::make_shared<HttpsTestServer>();
         // The exchange ends here as a success with the redirect's own body, and no redirect is
         // counted. The address ends in "s3cr", so logging it would fail the test.
         server->setReplyFor("/drivers/auth", Reply::redirectTo("https://elsewhere.example/s3cr"));
         return onServer(server);
       },
       {"HTTP 302", "/drivers/auth: its redirect was not followed: it leads to another origin",
        "0 redirects followed"}},
      {"more than five redirects",
       [] {
         auto server = std::make_shared<HttpsTestServer>();
         // The address leads to itself. Requests 0 to 5 are sent, six in all, and the redirect in
         // the last one's reply is one too many, so the failure carries the label "redirect 5".
         server->setReplyFor("/drivers/auth", Reply::redirectTo(server->url("/drivers/auth"), 307));
         return onServer(server);
       },
       {"/drivers/auth, redirect 5: POST", "/drivers/auth, redirect 5: failed after ",
        "more than 5 redirects"}},
      {"nothing listening",
       [] {
         auto port = std::make_shared<IdlePort>(IdlePort::Kind::refusing);
         return Scene{port, "https://127.0.0.1:" + std::to_string(port->port()) + "/", ""};
       },
       {": failed after ", "connection refused", "(libcurl: Failed to connect to 127.0.0.1 port"}},
      {"a name that does not resolve",
       [] {
         // The top-level domain .invalid is reserved and resolves nowhere, so no server is needed.
         return Scene{nullptr, "https://no-such-host.invalid/drivers/auth", ""};
       },
       {"name not resolved", "(libcurl: Could not resolve host: no-such-host.invalid)"}},
      {"a certificate of another authority",
       [] {
         auto server = std::make_shared<HttpsTestServer>();
         Scene scene = onServer(server);
         // Swaps in an authority made for this case. The server's certificate is sound in itself,
         // but its issuer is unknown to the transport.
         scene.caPem = testing_support::makeTestCertificates({"localhost"}).caPem;
         return scene;
       },
       {"certificate not trusted (OpenSSL verify result 20: unable to get local issuer "
        "certificate)",
        "(libcurl: SSL certificate problem: unable to get local issuer certificate)"}},
      {"an expired certificate",
       [] {
         // The name matches the URL's host and the authority is given, so the date alone is at
         // fault.
         return onServer(std::make_shared<HttpsTestServer>(std::vector<std::string>{"127.0.0.1"},
                                                           CertificateFlaw::expired));
       },
       {"certificate not trusted (OpenSSL verify result 10: certificate has expired)"}},
      {"a self-signed certificate",
       [] {
         return onServer(std::make_shared<HttpsTestServer>(std::vector<std::string>{"127.0.0.1"},
                                                           CertificateFlaw::selfSigned));
       },
       {"certificate not trusted (OpenSSL verify result "}},
      {"a certificate for another name",
       [] {
         // The chain is trusted, but the URL's host is 127.0.0.1. The cause must be told as a name
         // mismatch, not as a lack of trust.
         return onServer(
             std::make_shared<HttpsTestServer>(std::vector<std::string>{"elsewhere.example"}));
       },
       {"name mismatch: the server's certificate does not name the server's host"}},
      {"a name in the common name alone",
       [] {
         // The host's name is in the certificate, but only where the transport's policy does not
         // count it.
         return onServer(std::make_shared<HttpsTestServer>(std::vector<std::string>{"127.0.0.1"},
                                                           CertificateFlaw::nameOnlyInCommonName));
       },
       {"name mismatch"}},
      {"a server that speaks only TLS 1.0 and 1.1",
       [] {
         // The peer is built here because onPeer takes a transport kind, not TLS settings. Its
         // authority is given, which leaves the version as the one obstacle.
         auto peer = std::make_shared<LoopbackPeer>(
             kLegacyTls, [](LoopbackPeer::Connection& connection) { connection.readRequest(); });
         return Scene{peer, peer->url("/drivers/auth"), peer->caPem()};
       },
       {"TLS below 1.2: the server offers no TLS version of 1.2 or later"}},
      {"plain HTTP where TLS is due",
       [] {
         return onPeer(LoopbackPeer::Transport::plain, [](LoopbackPeer::Connection& connection) {
           // What arrives is the client's TLS greeting and not an HTTP request, so readRequest
           // would not fit. The plain text sent back then breaks the handshake.
           connection.readSome();
           connection.write(httpReply("HTTP/1.1 200 OK", "{}"));
         });
       },
       {"the TLS handshake failed"}},
      {"a server that never answers",
       [] {
         auto server = std::make_shared<HttpsTestServer>();
         server->setReply({.delivery = Reply::Delivery::never});
         return onServer(server);
       },
       {"time-out: the server did not answer in time", "(libcurl: Operation timed out"}},
      {"a reply over the cap",
       [] {
         auto server = std::make_shared<HttpsTestServer>();
         // One byte over the cap, and chunked, so no length is announced beforehand: the transport
         // has to notice by its own count of the bytes received.
         server->setReply(
             {.body = std::string(kCap + 1, 'x'), .delivery = Reply::Delivery::chunked});
         return onServer(server);
       },
       {"reply over the cap of 4096 bytes"}},
      {"a compressed reply",
       [] {
         return onPeer(LoopbackPeer::Transport::tls, [](LoopbackPeer::Connection& connection) {
           connection.readRequest();
           // The body need not be real gzip: the transport ends the transfer at the
           // Transfer-Encoding line, before any of the body is decoded.
           connection.write(
               "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nConnection: close\r\n\r\nxx");
         });
       },
       {"transfer coding refused"}},
      {"a connection closed without a word",
       [] {
         // The script ends once the request is read, and the connection closes with no status line
         // sent.
         return onPeer(LoopbackPeer::Transport::tls,
                       [](LoopbackPeer::Connection& connection) { connection.readRequest(); });
       },
       {"the server closed the connection without a reply"}},
      {"a connection reset",
       [] {
         return onPeer(LoopbackPeer::Transport::tls, [](LoopbackPeer::Connection& connection) {
           connection.readRequest();
           // One byte of the announced 100 arrives before the reset, so the reply is cut short.
           // The cause's wording is left open below; only the failure itself is expected.
           connection.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{");
           connection.reset();
         });
       },
       {"/drivers/auth: failed after "}},
      {"the installer quit while it waited",
       [] {
         auto server = std::make_shared<HttpsTestServer>();
         server->setReply({.delivery = Reply::Delivery::never});
         return onServer(server);
       },
       {"/drivers/auth: given up after ", "the installer was quit while it waited"},
       [] { return false; }},
  };
  for (const Case& c : cases) {
    const auto [endpoint, lines] = logOfOneExchange(c);
    // The line feeds between the lines keep a text from matching across the end of one and the
    // start of the next.
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    for (const auto& part : c.logHolds) EXPECT_THAT(all, HasSubstr(part)) << c.what;
    // An empty log would pass the loop below without a single check.
    EXPECT_THAT(lines, Not(IsEmpty())) << c.what;
    for (const auto& line : lines) {
      // Whoever answered, or did not, each line says which endpoint it was about.
      EXPECT_THAT(line, ::testing::StartsWith("exchange with " + endpoint)) << c.what;
      // The password's plain ASCII start, which would also show up in a percent-encoded copy; the
      // next check covers its end.
      EXPECT_THAT(line, Not(HasSubstr("s3cr"))) << c.what << ": the password";
      EXPECT_THAT(line, Not(HasSubstr("\xE2\x82\xAC-pw"))) << c.what << ": the password";
      EXPECT_THAT(line, Not(HasSubstr(kHeaderValue))) << c.what << ": a header's value";
      EXPECT_THAT(line, Not(HasSubstr("\"login\""))) << c.what << ": the body";
    }
  }
}

// The times of every kind of line, under a Turkish locale put in force as the graphical window's
// toolkit puts the user's: one format, with a full stop.
TEST_F(TransportLog, WritesItsTimesInOneFormatWhateverTheLocale) {
  // Declared before the cases, so that it is in force for both exchanges.
  const testing_support::TurkishEightBitLocale turkish;
  // The reply gives a request's line and an end line, the refused port a failure line. Each of
  // these carries a time, which the loop requires of every line; a label with a plain message
  // would not pass.
  const Case cases[] = {
      {"a reply",
       [] {
         auto server = std::make_shared<HttpsTestServer>();
         server->setReply({.body = "{}"});
         return onServer(server);
       },
       {}},
      {"nothing listening",
       [] {
         auto port = std::make_shared<IdlePort>(IdlePort::Kind::refusing);
         return Scene{port, "https://127.0.0.1:" + std::to_string(port->port()) + "/", ""};
       },
       {}},
  };
  for (const Case& c : cases) {
    const auto [endpoint, lines] = logOfOneExchange(c);
    ASSERT_THAT(lines, Not(IsEmpty())) << c.what;
    for (const auto& line : lines) {
      EXPECT_THAT(line, ::testing::ContainsRegex("[0-9]\\.[0-9]{3} ms")) << c.what;
      // The comma is the Turkish decimal sign, which a conversion that follows the locale would
      // write.
      EXPECT_THAT(line, Not(::testing::ContainsRegex("[0-9],[0-9]{3} ms"))) << c.what;
    }
  }
}

TEST_F(TransportLog, TellsNothingWithoutASink) {
  HttpsTestServer server;
  CurlHttpTransport transport({.caPem = server.caPem(), .connectTimeout = 2s});
  // With no sink the transport also leaves out its TLS witness, and the exchange must succeed all
  // the same.
  EXPECT_NE(transport.send({"POST", server.url("/"), {}, kBody}), std::nullopt);
}

// The check connects as an exchange would and sends nothing at all.
TEST_F(TransportLog, ChecksAServerWithoutSendingARequest) {
  HttpsTestServer server({"localhost", "127.0.0.1", "::1"});
  CurlHttpTransport trusting({.caPem = server.caPem(), .connectTimeout = 2s});
  // The path plays no part in the connection and is not sent.
  const auto trusted = trusting.checkConnection(server.url("/drivers/auth"));
  EXPECT_TRUE(trusted.trusted) << trusted.failure;
  EXPECT_THAT(trusted.failure, IsEmpty());
  EXPECT_THAT(trusted.address, HasSubstr("127.0.0.1 port " + std::to_string(server.port())));
  // Stops the test here if there are no facts, as the lines below read through the optional.
  ASSERT_TRUE(trusted.tls.has_value());
  EXPECT_THAT(trusted.tls->version, HasSubstr("TLSv1."));
  EXPECT_THAT(trusted.tls->cipher, Not(IsEmpty()));
  ASSERT_FALSE(trusted.tls->chain.empty());
  // The server's own certificate comes first in the chain.
  EXPECT_EQ(trusted.tls->chain[0].subject, "CN=localhost");
  EXPECT_THAT(trusted.tls->chain[0].names,
              ::testing::ElementsAre("DNS:localhost", "IP:127.0.0.1", "IP:::1"));
  // A day less the hour already gone leaves about 23 h, so the bounds allow an hour either way.
  const auto left = trusted.tls->chain[0].notAfter - std::chrono::system_clock::now();
  EXPECT_GT(left, 22h) << "valid for a day from an hour ago";
  EXPECT_LT(left, 24h);
  EXPECT_GT(trusted.tlsDone, trusted.connected);
  // Equality is allowed here: the host is an address literal, so there is no name to look up.
  EXPECT_GE(trusted.connected, trusted.nameResolved);

  // The same server seen with a foreign authority: its handshake is refused, and the failure must
  // name the cause as the log of an exchange does.
  CurlHttpTransport otherAuthority(
      {.caPem = testing_support::makeTestCertificates({"localhost"}).caPem, .connectTimeout = 2s});
  const auto untrusted = otherAuthority.checkConnection(server.url("/drivers/auth"));
  EXPECT_FALSE(untrusted.trusted);
  EXPECT_THAT(untrusted.failure, HasSubstr("certificate not trusted (OpenSSL verify result 20"));

  const IdlePort refusing(IdlePort::Kind::refusing);
  const auto nothing =
      trusting.checkConnection("https://127.0.0.1:" + std::to_string(refusing.port()) + "/");
  EXPECT_FALSE(nothing.trusted);
  EXPECT_THAT(nothing.failure, HasSubstr("connection refused"));
  // No handshake began, so there are no facts and its time stays zero.
  EXPECT_EQ(nothing.tls, std::nullopt);
  EXPECT_EQ(nothing.tlsDone, 0us);

  LoopbackPeer legacy(kLegacyTls,
                      [](LoopbackPeer::Connection& connection) { connection.readRequest(); });
  // Trusts the peer's authority, so that only its TLS versions can be the reason for the refusal.
  CurlHttpTransport trustingLegacy({.caPem = legacy.caPem(), .connectTimeout = 2s});
  const auto old = trustingLegacy.checkConnection(legacy.url("/drivers/auth"));
  EXPECT_FALSE(old.trusted);
  EXPECT_THAT(old.failure, HasSubstr("TLS below 1.2"));

  // Asked after both checks of this server, the accepted one included, so a request sent by either
  // would show.
  EXPECT_THAT(server.requests(), IsEmpty()) << "no request, trusted or not";
}

}  // namespace
}  // namespace backends
