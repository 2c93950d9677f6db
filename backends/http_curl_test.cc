/*
 * Runs CurlHttpTransport against servers on the loopback interface and pins down what send
 * returns: the reply's body for the HTTP statuses tried, and nullopt when the exchange fails or is
 * refused. Each test gets a fresh fixture with an HTTPS server and a transport that trusts that
 * server's certificate, under one-second time-outs. Tests that need another trust, time-out or
 * hook build their own transport, after the peer whose caPem it takes. A test usually sets the
 * reply, sends, and then compares both the result and the requests the server recorded, because a
 * refusal must also show in what never reached the server.
 */
#include "backends/http_curl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <strings.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/eight_bit_locale.h"
#include "testing/https_test_server.h"
#include "testing/idle_port.h"
#include "testing/libcurl_exchange.h"
#include "testing/loopback_peer.h"

namespace backends {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::CertificateFlaw;
using testing_support::HttpsTestServer;
using testing_support::IdlePort;
using testing_support::LoopbackPeer;
using testing_support::Reply;

// The reply limit of the fixture's transport, small enough that a test can send a body of exactly
// this size and one a byte longer.
constexpr std::size_t kCap = 4096;

// Holds the server and the transport the tests share. GoogleTest builds a new object for each
// test, so the list of recorded requests starts empty and replies set in one test do not reach the
// next.
class CurlTransport : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. A proxy named in the environment would
  // otherwise stand between the transport and the loopback servers.
  static void SetUpTestSuite() { testing_support::bypassProxiesForLoopback(); }

  // A JSON POST for tests that look at the reply or the failure rather than at the request. It
  // gives no Content-Length of its own.
  static platform::HttpRequest post(std::string url, std::string body = "{}") {
    return {"POST", std::move(url), {{"Content-Type", "application/json"}}, std::move(body)};
  }

  // Sends on a thread of its own: a transport that never gives up shows as a failure here
  // rather than as a test that hangs without a word.
  std::optional<std::string> sendWaitingAtMost(const platform::HttpRequest& request,
                                               std::chrono::seconds limit = 15s) {
    // The lambda takes request by reference. That holds because get below waits for the send to
    // end before this function returns.
    auto reply = std::async(std::launch::async, [&] { return transport_.send(request); });
    // EXPECT rather than ASSERT, since ASSERT can only leave a function that returns void. The
    // limit of 15 seconds is far above the fixture's one-second time-outs, so a slow machine does
    // not fail the test.
    EXPECT_EQ(reply.wait_for(limit), std::future_status::ready) << "the transport never gave up";
    return reply.get();
  }

  // Must stay declared before transport_: members are initialised in the order of declaration, and
  // transport_ reads this server's caPem.
  HttpsTestServer server_;
  // The one-second time-outs keep the tests that wait for a failure short. A test whose server is
  // meant to be slow needs a transport of its own with longer ones.
  CurlHttpTransport transport_{
      {.caPem = server_.caPem(), .connectTimeout = 1s, .stallTimeout = 1s, .maxReplyBytes = kCap}};
};

// The header fields are compared as whole lists, so a field sent twice fails as surely as one that
// is missing. That matters for Content-Length and Content-Type, which an HTTP library may also add
// by itself.
TEST_F(CurlTransport, SendsTheMethodPathHeadersAndBodyBytesAsGiven) {
  // The length is given because the literal holds a NUL: 17 bytes of JSON, in which the accented
  // letter takes two, then the NUL and 0xFF make 19. Without it the string would end at the NUL.
  const std::string small = std::string("{\"login\":\"jos\xC3\xA9\"}\0\xFF", 19);
  const std::string overAMegabyte(1536 * 1024, 'x');  // large enough for an "Expect" by default
  for (const std::string& body : {small, overAMegabyte}) {
    const platform::HttpRequest request{"POST",
                                        server_.url("/drivers/auth"),
                                        {{"token", "-55433"},
                                         {"Content-Length", std::to_string(body.size())},
                                         {"Content-Type", "application/json"}},
                                        body};
    server_.setReply({.body = R"({"access":true})"});
    EXPECT_EQ(transport_.send(request), R"({"access":true})");

    // back is the request just sent, as the server keeps those of earlier rounds too.
    const auto received = server_.requests().back();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.path, "/drivers/auth");
    EXPECT_EQ(received.body, body);
    EXPECT_THAT(received.headerValues("token"), ElementsAre("-55433"));
    EXPECT_THAT(received.headerValues("Content-Length"), ElementsAre(std::to_string(body.size())));
    EXPECT_THAT(received.headerValues("Content-Type"), ElementsAre("application/json"));
    // With an Expect field, libcurl would hold the large body back until the server agreed to take
    // it or a wait ran out.
    EXPECT_THAT(received.headerValues("Expect"), IsEmpty());
    EXPECT_THAT(received.headerValues("Cookie"), IsEmpty());
  }
}

// PUT stands for the methods other than POST. The body must go along although the caller gives no
// header fields at all, not even a length.
TEST_F(CurlTransport, SendsOtherMethodsByNameWithTheirBody) {
  server_.setReply({.body = "ok"});
  EXPECT_EQ(transport_.send({"PUT", server_.url("/x"), {}, "body"}), "ok");
  const auto received = server_.requests().back();
  EXPECT_EQ(received.method, "PUT");
  EXPECT_EQ(received.body, "body");
}

TEST_F(CurlTransport, RefusesHeaderFieldsThatWouldStartAnotherLine) {
  // Each row is a whole header list with one bad field: CR LF in the value, a bare LF, a NUL, CR
  // LF in the name, and an empty name. The NUL row gives its length of 2, or the string would be a
  // plain "1".
  const std::vector<std::pair<std::string, std::string>> unsafe[] = {
      {{"token", "1\r\nX-Injected: yes"}},
      {{"token", "1\nX-Injected: yes"}},
      {{"token", std::string("1\0", 2)}},
      {{"X-Injected: yes\r\ntoken", "1"}},
      {{"", "1"}},
  };
  for (const auto& headers : unsafe) {
    EXPECT_EQ(transport_.send({"POST", server_.url("/drivers/auth"), headers, "{}"}), std::nullopt);
  }
  // The refusal has to come before anything is sent. A nullopt alone could also mean that the
  // server received the fields and the exchange failed later.
  EXPECT_THAT(server_.requests(), IsEmpty());
}

TEST_F(CurlTransport, ReturnsTheBodyWhateverTheHttpStatus) {
  // An error status is still an answer, and its body may carry the service's message. Only a
  // failed exchange gives nullopt, so a caller cannot read the status from the result.
  for (const int status : {200, 201, 202, 400, 401, 403, 404, 418, 429, 500, 502, 503}) {
    // Puts the status in the body, as in {"message":"status 404"}, so that a reply left over from
    // the round before would not match.
    const std::string body = R"({"message":"status )" + std::to_string(status) + "\"}";
    server_.setReply({.status = status, .body = body});
    EXPECT_EQ(transport_.send(post(server_.url("/drivers/auth"))), body) << status;
  }
}

TEST_F(CurlTransport, ReturnsTheBodyBytesUnchangedAnEmptyBodyIncluded) {
  // An empty body must come back as an empty string, which differs from nullopt. The second body
  // has 9 bytes, a NUL, two that do not form UTF-8 and six of text, and would be cut or altered by
  // code that treats it as a C string or as text.
  for (const std::string& body : {std::string(), std::string("\0\xFF\xC3<html>", 9)}) {
    server_.setReply({.body = body, .contentType = "text/html"});
    EXPECT_EQ(transport_.send(post(server_.url("/"))), body);
  }
}

// The limit is inclusive: 4096 bytes are taken and 4097 refused. With a Content-Length the size is
// known before the body comes; with chunks or a body ended by the close it shows only as the bytes
// arrive, so the count must be kept while receiving.
TEST_F(CurlTransport, TakesRepliesUpToTheCapAndRefusesLargerOnesHoweverFramed) {
  for (const auto delivery :
       {Reply::Delivery::contentLength, Reply::Delivery::chunked, Reply::Delivery::untilClose}) {
    const std::string atCap(kCap, ' ');
    server_.setReply({.body = atCap, .delivery = delivery});
    EXPECT_EQ(transport_.send(post(server_.url("/"))), atCap) << static_cast<int>(delivery);

    server_.setReply({.body = atCap + " ", .delivery = delivery});
    EXPECT_EQ(transport_.send(post(server_.url("/"))), std::nullopt) << static_cast<int>(delivery);
  }
}

// The server never ends this reply, so only the transport's own limits can finish the send. It
// goes through sendWaitingAtMost to have a missing limit reported.
TEST_F(CurlTransport, GivesUpOnAnEndlessReply) {
  server_.setReply({.delivery = Reply::Delivery::endless});
  EXPECT_EQ(sendWaitingAtMost(post(server_.url("/"))), std::nullopt);
}

TEST_F(CurlTransport, SpeaksHttpsOnly) {
  // A listener that would show a connection attempt. An http URL must be refused before
  // connecting, not after a failed exchange.
  const IdlePort plain(IdlePort::Kind::silent);
  const std::string plainUrl = "http://127.0.0.1:" + std::to_string(plain.port()) + "/";
  for (const std::string& url : {plainUrl, std::string("file:///etc/hostname"),
                                 std::string("ftp://127.0.0.1/"), std::string("not a url")}) {
    EXPECT_EQ(transport_.send(post(url)), std::nullopt) << url;
  }
  EXPECT_FALSE(plain.hasWaitingConnection());
}

// What becomes of a request sent to a path that answers with a redirect.
enum class Redirect {
  followed,     // the request reaches "/target" as sent, and its reply is the reply
  notFollowed,  // "/target" is never asked: the redirect's own empty body is the reply
  refused,      // too many hops: a failed transport
};

// One row of the redirect table: the path to ask on server_ and what must become of the request.
struct RedirectCase {
  const char* path;
  Redirect outcome;
};

// An origin is scheme, host and port together, and the rows change them one at a time. A request
// here carries a token and a password, which must not be passed on to another origin because a
// reply says so.
TEST_F(CurlTransport, FollowsRedirectsWithinTheOriginOnlyAndAtMostFive) {
  // Answers with the same grant as "/target", so a redirect wrongly followed to it would look like
  // a success in the reply. The check of its requests at the end tells the two apart.
  HttpsTestServer otherPort;
  otherPort.setReply({.body = R"({"access":true})"});
  const IdlePort plain(IdlePort::Kind::silent);
  const std::string port = std::to_string(server_.port());
  server_.setReplyFor("/target", {.body = R"({"access":true})"});
  server_.setReplyFor("/temporary", Reply::redirectTo(server_.url("/target"), 307));
  server_.setReplyFor("/permanent", Reply::redirectTo(server_.url("/target"), 308));
  server_.setReplyFor("/relative", Reply::redirectTo("/target", 307));
  // Uses the same port under another name, so the request would reach this very server if it were
  // followed. The host is compared as written, not by the address it leads to.
  server_.setReplyFor("/otherHost",
                      Reply::redirectTo("https://localhost:" + port + "/target", 307));
  server_.setReplyFor("/otherPort", Reply::redirectTo(otherPort.url("/target"), 307));
  server_.setReplyFor("/plainHttp", Reply::redirectTo("http://127.0.0.1:" + port + "/target", 307));
  server_.setReplyFor(
      "/plainPort",
      Reply::redirectTo("http://127.0.0.1:" + std::to_string(plain.port()) + "/target", 307));
  server_.setReplyFor("/file", Reply::redirectTo("file:///etc/passwd", 307));
  server_.setReplyFor("/loop", Reply::redirectTo(server_.url("/loop"), 307));
  // "/hopN" reaches "/target" after N redirects.
  for (int hops = 1; hops <= 6; ++hops) {
    // For hops = 3 the reply at "/hop3" names "/hop2", then "/hop1", then "/target": three
    // redirects.
    const std::string next = hops == 1 ? "/target" : "/hop" + std::to_string(hops - 1);
    server_.setReplyFor("/hop" + std::to_string(hops), Reply::redirectTo(server_.url(next), 308));
  }
  // Longer than a small string, with multi-byte characters and a NUL, as a password may be.
  const std::string body =
      std::string("{\"login\":\"jos\xC3\xA9\",\"password\":\"p\xE2\x82\xAC\0ss\"}", 38);

  for (const auto& [path, outcome] : std::vector<RedirectCase>{
           {"/temporary", Redirect::followed},
           {"/permanent", Redirect::followed},
           {"/relative", Redirect::followed},
           {"/hop5", Redirect::followed},
           {"/otherHost", Redirect::notFollowed},
           {"/otherPort", Redirect::notFollowed},
           {"/plainHttp", Redirect::notFollowed},
           {"/plainPort", Redirect::notFollowed},
           {"/file", Redirect::notFollowed},
           {"/hop6", Redirect::refused},
           {"/loop", Redirect::refused},
       }) {
    // The server's record grows over all rows, so each row looks only at the requests added after
    // this count.
    const std::size_t before = server_.requests().size();
    const auto reply =
        transport_.send({"POST",
                         server_.url(path),
                         {{"token", "-55433"}, {"Content-Length", std::to_string(body.size())}},
                         body});
    const auto received = server_.requests();
    std::vector<testing_support::RecordedRequest> targets;
    // Picks out this row's arrivals at "/target". The hops in between are left out here and
    // counted through received.size().
    for (std::size_t i = before; i < received.size(); ++i) {
      if (received[i].path == "/target") targets.push_back(received[i]);
    }
    switch (outcome) {
      case Redirect::followed:
        EXPECT_EQ(reply, R"({"access":true})") << path;
        // ASSERT, because the lines below index the first element. "/hop5" lands here with six
        // requests in all: the five hops and then "/target".
        ASSERT_EQ(targets.size(), 1u) << path;
        EXPECT_EQ(targets[0].method, "POST") << path;
        EXPECT_EQ(targets[0].body, body) << path;
        EXPECT_THAT(targets[0].headerValues("token"), ElementsAre("-55433")) << path;
        break;
      case Redirect::notFollowed:
        // An empty string shows that the redirect itself was taken as the reply; nullopt would
        // mean that the exchange had failed.
        EXPECT_EQ(reply, "") << path << ": the redirect's own empty body";
        EXPECT_THAT(targets, IsEmpty()) << path;
        EXPECT_EQ(received.size(), before + 1) << path;
        break;
      case Redirect::refused:
        EXPECT_EQ(reply, std::nullopt) << path;
        EXPECT_THAT(targets, IsEmpty()) << path;
        // For "/hop6" the six are "/hop6" down to "/hop1". The sixth redirect, which would reach
        // "/target", is the one refused. "/loop" ends at the same count.
        EXPECT_EQ(received.size(), before + 6) << path << ": the first and five more";
        break;
    }
  }
  // These two see what server_ cannot: a request that went to the other HTTPS port, or a
  // connection opened to the plain one.
  EXPECT_THAT(otherPort.requests(), IsEmpty());
  EXPECT_FALSE(plain.hasWaitingConnection());
}

// libcurl's rules when it follows by itself: a POST answered with 301, 302 or 303 is asked again
// as a GET, without the body or the fields that describe it.
TEST_F(CurlTransport, AsksAgainWithAGetWhenA301To303AnswersAPost) {
  for (const int status : {301, 302, 303}) {
    // A new server for each status, so that its record holds just the two requests of this round
    // and received[1] is the second one.
    HttpsTestServer server;
    CurlHttpTransport transport(
        {.caPem = server.caPem(), .connectTimeout = 1s, .stallTimeout = 1s, .maxReplyBytes = kCap});
    server.setReplyFor("/moved", Reply::redirectTo(server.url("/target"), status));
    server.setReplyFor("/target", {.body = "moved here"});
    const std::string body = R"({"login":"alice","password":"secret"})";
    EXPECT_EQ(transport.send({"POST",
                              server.url("/moved"),
                              {{"token", "1"},
                               {"Content-Length", std::to_string(body.size())},
                               {"Content-Type", "application/json"}},
                              body}),
              "moved here")
        << status;
    const auto received = server.requests();
    ASSERT_EQ(received.size(), 2u) << status;
    EXPECT_EQ(received[1].path, "/target") << status;
    EXPECT_EQ(received[1].method, "GET") << status;
    EXPECT_EQ(received[1].body, "") << status;
    // A length left over from the POST would announce a body that the GET does not have, and the
    // server would wait for it.
    EXPECT_THAT(received[1].headerValues("Content-Length"), IsEmpty()) << status;
    EXPECT_THAT(received[1].headerValues("Content-Type"), IsEmpty()) << status;
    // The token does not describe the body and the origin is the same, so it stays while the
    // fields about the body go.
    EXPECT_THAT(received[1].headerValues("token"), ElementsAre("1")) << status;
  }
}

TEST_F(CurlTransport, RefusesAServerItCannotTrust) {
  // Never contacted: it only lends its certificate, which must not vouch for server_.
  const HttpsTestServer other;
  CurlHttpTransport systemStore({.caPem = "", .connectTimeout = 1s, .stallTimeout = 1s});
  CurlHttpTransport otherAuthority(
      {.caPem = other.caPem(), .connectTimeout = 1s, .stallTimeout = 1s});
  EXPECT_EQ(systemStore.send(post(server_.url("/"))), std::nullopt);
  EXPECT_EQ(otherAuthority.send(post(server_.url("/"))), std::nullopt);
  // Trust is settled in the TLS handshake, before the request is written, so not even the path or
  // the token reaches an untrusted server.
  EXPECT_THAT(server_.requests(), IsEmpty());
}

TEST_F(CurlTransport, RefusesACertificateForAnotherName) {
  const HttpsTestServer localhostOnly({"localhost"});
  CurlHttpTransport transport(
      {.caPem = localhostOnly.caPem(), .connectTimeout = 1s, .stallTimeout = 1s});
  const std::string port = std::to_string(localhostOnly.port());
  // The same server, port and certificate are asked twice, under two names. The success on the
  // next line shows that the first refusal comes from the name and not from the trust or the
  // connection.
  EXPECT_EQ(transport.send(post("https://127.0.0.1:" + port + "/")), std::nullopt);
  EXPECT_EQ(transport.send(post("https://localhost:" + port + "/")), "");  // the name it has
}

// A certificate may name its server by a host name alone or by an IP address alone: either entry
// of the subject alternative names is the server's name.
TEST_F(CurlTransport, TakesACertificateNamingItsServerByAHostNameOrByAnAddressAlone) {
  // The two kinds of entry are matched in different ways, a name as a DNS entry and an address as
  // an IP entry, so each is tried without the other present.
  for (const std::string name : {"localhost", "127.0.0.1"}) {
    const HttpsTestServer server({name});
    CurlHttpTransport transport(
        {.caPem = server.caPem(), .connectTimeout = 1s, .stallTimeout = 1s});
    const std::string url = "https://" + name + ":" + std::to_string(server.port()) + "/";
    EXPECT_EQ(transport.send(post(url)), "") << name;
    EXPECT_EQ(server.requests().size(), 1u) << name;
  }
}

// Browsers read a server's names from its subject alternative names alone; so does the transport,
// and libcurl reads the common name when none of them names a host.
TEST_F(CurlTransport, RefusesACertificateWithItsNameOnlyInTheCommonName) {
  // Two flaws with two kinds of name make four certificates, each on a server of its own.
  for (const auto flaw :
       {CertificateFlaw::nameOnlyInCommonName, CertificateFlaw::altNamesWithoutHost}) {
    for (const std::string name : {"localhost", "127.0.0.1"}) {
      const HttpsTestServer server({name}, flaw);
      CurlHttpTransport transport(
          {.caPem = server.caPem(), .connectTimeout = 1s, .stallTimeout = 1s});
      const std::string url = "https://" + name + ":" + std::to_string(server.port()) + "/";
      EXPECT_EQ(transport.send(post(url)), std::nullopt) << name;
      // Checked before the plain exchange below, which reaches the same server and would leave a
      // request of its own.
      EXPECT_THAT(server.requests(), IsEmpty()) << name;
      // libcurl left to itself takes the certificate: the name is there, in the common name.
      EXPECT_EQ(testing_support::plainLibcurlExchange(url, server.caPem()), CURLE_OK) << name;
    }
  }
}

// {"access":true}, gzipped.
constexpr unsigned char kGzippedGrant[] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02,
                                           0x03, 0xab, 0x56, 0x4a, 0x4c, 0x4e, 0x4e, 0x2d, 0x2e,
                                           0x56, 0xb2, 0x2a, 0x29, 0x2a, 0x4d, 0xad, 0x05, 0x00,
                                           0x33, 0x32, 0x72, 0xee, 0x0f, 0x00, 0x00, 0x00};

// A reply with the given "Transfer-Encoding" whose body is the gzipped grant, chunked when the
// field says so and ended by the close otherwise; the field's name as given.
std::string replyWithTransferCoding(std::string_view coding,
                                    std::string_view field = "Transfer-Encoding") {
  // The size must be given, since the data holds zero bytes.
  const std::string gzipped(reinterpret_cast<const char*>(kGzippedGrant), sizeof kGzippedGrant);
  // Looks only at the last seven characters, ignoring case: "gzip, chunked" and "Chunked" are
  // framed in chunks, "chunked, chunked, gzip" is not. The length test comes first so that a short
  // value such as "gzip" is never read from before its start.
  const bool chunked =
      coding.size() >= 7 && strncasecmp(coding.data() + coding.size() - 7, "chunked", 7) == 0;
  char size[16];
  // Chunk sizes are written in hexadecimal: the 35 bytes here give "23". The whole body goes out
  // as one chunk, followed by the empty chunk that ends it.
  std::snprintf(size, sizeof size, "%zx", gzipped.size());
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n" +
         std::string(field) + ": " + std::string(coding) + "\r\n\r\n" +
         (chunked ? std::string(size) + "\r\n" + gzipped + "\r\n0\r\n\r\n" : gzipped);
}

// The request asks for no coding, so a reply in one is not the reply asked for: it is refused,
// never decoded. Chunks alone only frame the body.
TEST_F(CurlTransport, RefusesATransferCodingTheRequestNeverAskedFor) {
  struct Case {
    const char* coding;
    bool taken;
  };
  // The two rows that are taken are the control: the peer, the trust and the bytes are the same as
  // in the others, so a refusal can only come from the coding.
  for (const auto& [coding, taken] : std::vector<Case>{
           {"gzip, chunked", false},
           {"deflate, chunked", false},
           {"x-gzip, chunked", false},
           {"br, chunked", false},
           {"identity, chunked", false},
           // a coding between two chunked ones: every coding of the list counts, not the first
           {"chunked, gzip, chunked", false},
           {"chunked,gzip,chunked", false},
           {"chunked, chunked, gzip", false},
           {"gzip", false},
           {"chunked", true},
           {"Chunked", true},
       }) {
    const std::string reply = replyWithTransferCoding(coding);
    // A peer that writes raw bytes, so that the reply can carry exactly the field under test. The
    // handler holds reply by reference, which is why reply is declared before the peer.
    LoopbackPeer peer(LoopbackPeer::Transport::tls, [&reply](LoopbackPeer::Connection& connection) {
      connection.readRequest();
      connection.write(reply);
    });
    CurlHttpTransport transport({.caPem = peer.caPem(), .connectTimeout = 1s, .stallTimeout = 1s});
    const auto body = transport.send({"POST", peer.url("/"), {}, "{}"});
    if (taken) {
      EXPECT_EQ(body,
                std::string(reinterpret_cast<const char*>(kGzippedGrant), sizeof kGzippedGrant))
          << coding << ": the chunks' bytes as sent";
    } else {
      EXPECT_EQ(body, std::nullopt) << coding;
    }
  }
}

// The field's name is matched in ASCII: under Turkish ISO-8859-9 the C library folds "I" to a
// dotless i, and would take "TRANSFER-ENCODING" for another field than the one libcurl decodes.
TEST_F(CurlTransport, RefusesATransferCodingWhateverTheCaseOfItsNameAndTheLocale) {
  // Has to be in force while the replies are sent and read, so it is held for the whole test. The
  // helper's own comparison is not disturbed, as "chunked" has no letter i.
  const testing_support::TurkishEightBitLocale turkish;
  for (const char* field : {"TRANSFER-ENCODING", "Transfer-Encoding", "transfer-ENCODING"}) {
    const std::string reply = replyWithTransferCoding("gzip, chunked", field);
    LoopbackPeer peer(LoopbackPeer::Transport::tls, [&reply](LoopbackPeer::Connection& connection) {
      connection.readRequest();
      connection.write(reply);
    });
    CurlHttpTransport transport({.caPem = peer.caPem(), .connectTimeout = 1s, .stallTimeout = 1s});
    EXPECT_EQ(transport.send({"POST", peer.url("/"), {}, "{}"}), std::nullopt) << field;
  }
}

// The host's own loop lives on the calling thread, so the hook must run there. The send is made
// directly rather than through std::async, so that the thread recorded here is the one that calls
// it.
TEST_F(CurlTransport, CallsTheHookAgainAndAgainOnTheCallersThreadWhileAPeerStalls) {
  const IdlePort silent(IdlePort::Kind::silent);
  int calls = 0;
  bool otherThread = false;
  const auto caller = std::this_thread::get_id();
  CurlHttpTransport transport(
      {.caPem = "", .connectTimeout = 2s, .stallTimeout = 2s, .whileBlocked = [&] {
         ++calls;
         // Once true it stays true, so a single call from another thread is enough to fail the
         // test. The plain int and bool need no lock as long as the hook keeps to this thread.
         otherThread = otherThread || std::this_thread::get_id() != caller;
         return true;
       }});
  EXPECT_EQ(transport.send(
                {"POST", "https://127.0.0.1:" + std::to_string(silent.port()) + "/", {}, "{}"}),
            std::nullopt);
  // Slices of a few tens of milliseconds: dozens in two seconds, on any machine more than ten.
  EXPECT_GT(calls, 10);
  EXPECT_FALSE(otherThread);
}

// The counterpart of the tests that give up: with ten-second limits the same slow delivery has to
// succeed, and the hook's true means to go on waiting.
TEST_F(CurlTransport, WaitsThroughTheHookForAReplyThatTakesItsTime) {
  HttpsTestServer server;
  server.setReply({.body = "{}", .delivery = Reply::Delivery::drip});
  int calls = 0;
  CurlHttpTransport transport({.caPem = server.caPem(),
                               .connectTimeout = 10s,
                               .stallTimeout = 10s,
                               .whileBlocked = [&calls] {
                                 ++calls;
                                 return true;
                               }});
  EXPECT_EQ(transport.send({"POST", server.url("/"), {}, "{}"}), "{}");
  EXPECT_GT(calls, 10);
}

// The user quit while the exchange held the host: it is given up at once, whatever the phase.
TEST_F(CurlTransport, GivesUpAtOnceWhenTheHookSaysTheUserQuit) {
  HttpsTestServer neverAnswers;
  neverAnswers.setReply({.delivery = Reply::Delivery::never});
  const IdlePort silent(IdlePort::Kind::silent);
  const std::string silentUrl = "https://127.0.0.1:" + std::to_string(silent.port()) + "/";
  // Two phases: the silent port stalls before the TLS handshake is done, the other server after
  // it, while the reply is awaited. The hook must be heeded in both.
  for (const std::string& url : {silentUrl, neverAnswers.url("/")}) {
    int calls = 0;
    // The hook answers true four times and false on the fifth call. Both time-outs are three times
    // the 20 seconds waited below, so neither can end the send within the test's limit.
    CurlHttpTransport transport({.caPem = neverAnswers.caPem(),
                                 .connectTimeout = 60s,
                                 .stallTimeout = 60s,
                                 .whileBlocked = [&calls] { return ++calls < 5; }});
    // Declared after calls and transport, so it is destroyed first. The future of std::async waits
    // for its thread there, so even a failed ASSERT leaves no thread using them.
    auto reply = std::async(std::launch::async, [&] {
      return transport.send({"POST", url, {}, "{}"});
    });
    // Far below the time-outs: only the hook can have ended it.
    ASSERT_EQ(reply.wait_for(20s), std::future_status::ready) << url;
    EXPECT_EQ(reply.get(), std::nullopt) << url;
    // Read only after get, which makes the other thread's last write to calls visible here.
    EXPECT_EQ(calls, 5) << url << ": not asked again once it said no";
  }
}

// The connection and the handshake succeed here, so connectTimeout is not what ends the wait; the
// stall limit has to.
TEST_F(CurlTransport, GivesUpOnAServerThatNeverAnswers) {
  server_.setReply({.delivery = Reply::Delivery::never});
  EXPECT_EQ(sendWaitingAtMost(post(server_.url("/"))), std::nullopt);
}

// Bytes do keep coming, so a limit on complete silence would not be enough: the stall limit has to
// judge the pace.
TEST_F(CurlTransport, GivesUpOnAServerThatDripsSlowerThanAByteASecond) {
  server_.setReply({.body = R"({"access":true})", .delivery = Reply::Delivery::drip});
  EXPECT_EQ(sendWaitingAtMost(post(server_.url("/"))), std::nullopt);
}

TEST_F(CurlTransport, GivesUpAfterTheTotalTimeOutHoweverSteadilyAPeerTrickles) {
  server_.setReply({.body = std::string(100, ' '), .delivery = Reply::Delivery::drip});
  // The stall limit of 60 seconds leaves only the total of 2 seconds to end this. The reply's 100
  // bytes are far below the cap, so its size is not the reason either.
  CurlHttpTransport patient({.caPem = server_.caPem(),
                             .connectTimeout = 1s,
                             .stallTimeout = 60s,
                             .totalTimeout = 2s,
                             .maxReplyBytes = kCap});
  EXPECT_EQ(patient.send(post(server_.url("/"))), std::nullopt);
}

TEST_F(CurlTransport, GivesUpOnAPeerThatAcceptsAndNeverSpeaks) {
  const IdlePort silent(IdlePort::Kind::silent);
  EXPECT_EQ(sendWaitingAtMost(post("https://127.0.0.1:" + std::to_string(silent.port()) + "/")),
            std::nullopt);
  // Shows that the transport did connect, so the failure above comes from the peer's silence and
  // not from a refused connection.
  EXPECT_TRUE(silent.hasWaitingConnection());
}

TEST_F(CurlTransport, FailsWhenTheConnectionIsRefused) {
  // A port that turns the connection away at once, the failure that needs no time-out. The result
  // is the same nullopt, so a caller cannot tell the two apart by it.
  const IdlePort refusing(IdlePort::Kind::refusing);
  EXPECT_EQ(transport_.send(post("https://127.0.0.1:" + std::to_string(refusing.port()) + "/")),
            std::nullopt);
}

}  // namespace
}  // namespace backends
