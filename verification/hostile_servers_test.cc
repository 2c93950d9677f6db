// The whole exchange on the real libcurl transport against servers that misbehave: each ends in its
// verdict within its bound, and nothing hangs or crashes. The bounds are liveness bounds built on
// the short time-outs below, not speed figures: a case that should end at once must end well
// before the stall time-out, so that the time-out is not what saved it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "backends/http_curl.h"
#include "build_settings/build_settings.h"
#include "pane/my_installer_pane.h"
#include "testing/fakes/fixed_clock.h"
#include "testing/fakes/recording_launcher.h"
#include "testing/fakes/recording_pane_host.h"
#include "testing/filled_in_fields.h"
#include "testing/https_test_server.h"
#include "testing/idle_port.h"
#include "testing/libcurl_exchange.h"
#include "testing/loopback_peer.h"
#include "verification/exchange.h"

namespace verification {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing_support::CertificateFlaw;
using testing_support::HttpsTestServer;
using testing_support::IdlePort;
using testing_support::LoopbackPeer;
using testing_support::Reply;

constexpr auto kConnectTimeout = 4s;
constexpr auto kStallTimeout = 1s;
// libcurl judges the speed over its last five seconds or so, and a request just sent counts as
// progress: a stalled exchange ends up to that much later than the stall time-out alone says.
constexpr auto kSpeedWindow = 6s;
constexpr auto kTotalTimeout = 15s;
// Large enough to let a reply nested a million levels deep through to the reader.
constexpr std::size_t kCap = 4 * 1024 * 1024;
constexpr char kPassword[] = "hostile-test-password";

const VerificationVerdict kNotJson{VerifyOutcome::replyNotJson, "Unexcepted error: Code 1"};
const VerificationVerdict kGranted{VerifyOutcome::granted, ""};

// How long a case may take at most. A prompt case must end before the connect time-out, the
// earliest that any time-out could end it; the others may take their time-out and a margin for a
// loaded machine.
enum class Bound {
  prompt,   // ends on its own
  connect,  // the connect time-out ends it
  stall,    // the stall time-out ends it
};

constexpr auto kMargin = 3s;

std::chrono::milliseconds limitOf(Bound bound) {
  switch (bound) {
    case Bound::prompt:
      return 3s;
    case Bound::connect:
      return kConnectTimeout + kMargin;
    case Bound::stall:
      return kStallTimeout + kSpeedWindow + kMargin;
  }
  return kTotalTimeout;
}

// The servers of one case, alive while it runs, with the address the client is sent to and the
// authority it trusts.
struct Scene {
  std::string url;
  std::string caPem;
  std::vector<std::shared_ptr<void>> servers;
  // When set, whether any request reached a server that must never see one.
  std::function<bool()> otherServerWasReached;
};

struct HostileCase {
  const char* name;
  std::function<Scene()> make;
  VerificationVerdict verdict;
  Bound bound;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

Scene replying(Reply reply) {
  auto server = std::make_shared<HttpsTestServer>();
  server->setReply(std::move(reply));
  return {server->url("/drivers/auth"), server->caPem(), {server}, nullptr};
}

Scene replyingWithBody(std::string body) { return replying({.body = std::move(body)}); }

Scene withCertificate(std::vector<std::string> names, CertificateFlaw flaw) {
  auto server = std::make_shared<HttpsTestServer>(std::move(names), flaw);
  server->setReply({.body = R"({"access":true})"});
  return {server->url("/drivers/auth"), server->caPem(), {server}, [server] {
            return !server->requests().empty();
          }};
}

Scene redirectingTo(std::string location) {
  return replying(Reply::redirectTo(std::move(location), 307));
}

// A redirect to a second server on "localhost"; the client trusts that server's authority only
// when `trusted`.
Scene redirectingToAnotherHost(bool trusted) {
  auto other = std::make_shared<HttpsTestServer>(std::vector<std::string>{"localhost"});
  other->setReply({.body = R"({"access":true})"});
  auto first = std::make_shared<HttpsTestServer>();
  first->setReply(Reply::redirectTo(
      "https://localhost:" + std::to_string(other->port()) + "/drivers/auth", 307));
  Scene scene{first->url("/drivers/auth"), first->caPem(), {first, other}, nullptr};
  if (trusted) scene.caPem += other->caPem();
  scene.otherServerWasReached = [other] { return !other->requests().empty(); };
  return scene;
}

// A redirect to the canonical address on the same server, which grants.
Scene redirectingWithinItsOrigin() {
  auto server = std::make_shared<HttpsTestServer>();
  server->setReplyFor("/canonical/auth", {.body = R"({"access":true})"});
  server->setReply(Reply::redirectTo(server->url("/canonical/auth"), 308));
  return {server->url("/drivers/auth"), server->caPem(), {server}, nullptr};
}

// A redirect within its origin to an address that holds user information, which grants.
Scene redirectingWithUserInformation() {
  auto server = std::make_shared<HttpsTestServer>();
  server->setReplyFor("/canonical/auth", {.body = R"({"access":true})"});
  server->setReply(Reply::redirectTo(
      "https://brelm:secret@127.0.0.1:" + std::to_string(server->port()) + "/canonical/auth", 307));
  return {server->url("/drivers/auth"), server->caPem(), {server}, [server] {
            return server->requests().size() > 1;
          }};
}

Scene redirectingForEver() {
  auto server = std::make_shared<HttpsTestServer>();
  server->setReply(Reply::redirectTo(server->url("/drivers/auth"), 307));
  return {server->url("/drivers/auth"), server->caPem(), {server}, nullptr};
}

Scene peer(LoopbackPeer::Transport transport, LoopbackPeer::Script script) {
  auto server = std::make_shared<LoopbackPeer>(transport, std::move(script));
  return {server->url("/drivers/auth"), server->caPem(), {server}, nullptr};
}

Scene silentPort() {
  auto port = std::make_shared<IdlePort>(IdlePort::Kind::silent);
  return {
      "https://127.0.0.1:" + std::to_string(port->port()) + "/drivers/auth", "", {port}, nullptr};
}

// A reply whose announced length is never delivered: the part that arrives is itself a whole
// granting object, which must not be taken for the reply.
constexpr char kTruncatedReply[] =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 64\r\n\r\n"
    R"({"access":true})";

// A grant in a transfer coding the request never asked for: {"access":true}, gzipped, in one chunk.
const std::string kGzippedGrantReply =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
    "Transfer-Encoding: gzip, chunked\r\n\r\n23\r\n"
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xab\x56\x4a\x4c\x4e\x4e\x2d\x2e\x56\xb2"
    "\x2a\x29\x2a\x4d\xad\x05\x00\x33\x32\x72\xee\x0f\x00\x00\x00"
    "\r\n0\r\n\r\n"s;

// Whole and granting: only the cap stands between it and the reader.
std::string farOverTheCap() {
  return R"({"access":true,"padding":")" + std::string(4 * kCap, 'x') + "\"}";
}

std::string nested(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

std::vector<HostileCase> hostileCases() {
  using Delivery = Reply::Delivery;
  using Transport = LoopbackPeer::Transport;
  return {
      {"AcceptsAndSaysNothing", silentPort, kNotJson, Bound::connect},
      {"ReadsTheRequestAndNeverAnswers", [] { return replying({.delivery = Delivery::never}); },
       kNotJson, Bound::stall},
      {"DripsAByteEveryFewSeconds",
       [] { return replying({.body = R"({"access":true})", .delivery = Delivery::drip}); },
       kNotJson, Bound::stall},
      {"SendsAnEndlessChunkedReply", [] { return replying({.delivery = Delivery::endless}); },
       kNotJson, Bound::prompt},
      {"SendsFarOverTheCapWithContentLength",
       [] { return replying({.body = farOverTheCap(), .delivery = Delivery::contentLength}); },
       kNotJson, Bound::prompt},
      {"SendsFarOverTheCapChunked",
       [] { return replying({.body = farOverTheCap(), .delivery = Delivery::chunked}); }, kNotJson,
       Bound::prompt},
      {"SendsFarOverTheCapUntilClose",
       [] { return replying({.body = farOverTheCap(), .delivery = Delivery::untilClose}); },
       kNotJson, Bound::prompt},
      {"ResetsTheConnectionMidReply",
       [] {
         return peer(Transport::tls, [](LoopbackPeer::Connection& connection) {
           connection.readRequest();
           connection.write(kTruncatedReply);
           connection.reset();
         });
       },
       kNotJson, Bound::prompt},
      {"ClosesBeforeTheAnnouncedLength",
       [] {
         return peer(Transport::tls, [](LoopbackPeer::Connection& connection) {
           connection.readRequest();
           connection.write(kTruncatedReply);
         });
       },
       kNotJson, Bound::prompt},
      {"RedirectsToPlainHttp", [] { return redirectingTo("http://127.0.0.1:9/drivers/auth"); },
       kNotJson, Bound::prompt},
      {"RedirectsToAFile", [] { return redirectingTo("file:///etc/hostname"); }, kNotJson,
       Bound::prompt},
      {"RedirectsToAnotherHostItDoesNotTrust", [] { return redirectingToAnotherHost(false); },
       kNotJson, Bound::prompt},
      // The password goes to the endpoint and nowhere else, however trusted the other host.
      {"RedirectsToAnotherHostItTrusts", [] { return redirectingToAnotherHost(true); }, kNotJson,
       Bound::prompt},
      {"RedirectsWithinItsOrigin", redirectingWithinItsOrigin, kGranted, Bound::prompt},
      {"RedirectsForEver", redirectingForEver, kNotJson, Bound::prompt},
      {"RedirectsWithUserInformation", redirectingWithUserInformation, kNotJson, Bound::prompt},
      {"SendsAGrantInATransferCodingNeverAskedFor",
       [] {
         return peer(Transport::tls, [](LoopbackPeer::Connection& connection) {
           connection.readRequest();
           connection.write(kGzippedGrantReply);
         });
       },
       kNotJson, Bound::prompt},
      {"PresentsItsNameOnlyInTheCommonName",
       [] { return withCertificate({"127.0.0.1"}, CertificateFlaw::nameOnlyInCommonName); },
       kNotJson, Bound::prompt},
      {"PresentsAltNamesThatNameNoHost",
       [] { return withCertificate({"127.0.0.1"}, CertificateFlaw::altNamesWithoutHost); },
       kNotJson, Bound::prompt},
      {"PresentsASelfSignedCertificate",
       [] { return withCertificate({"127.0.0.1"}, CertificateFlaw::selfSigned); }, kNotJson,
       Bound::prompt},
      {"PresentsAnExpiredCertificate",
       [] { return withCertificate({"127.0.0.1"}, CertificateFlaw::expired); }, kNotJson,
       Bound::prompt},
      {"PresentsACertificateForAnotherName",
       [] { return withCertificate({"brelm.example.net"}, CertificateFlaw::none); }, kNotJson,
       Bound::prompt},
      {"SpeaksPlainHttpOnTheHttpsAddress",
       [] {
         return peer(Transport::plain, [](LoopbackPeer::Connection& connection) {
           connection.readSome();
           connection.write(
               "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 15\r\n\r\n"
               R"({"access":true})");
         });
       },
       kNotJson, Bound::prompt},
      {"ClosesWithoutAnyReply",
       [] {
         return peer(Transport::tls,
                     [](LoopbackPeer::Connection& connection) { connection.readRequest(); });
       },
       kNotJson, Bound::prompt},
      {"RepliesWithAnEmptyBody", [] { return replyingWithBody(""); }, kNotJson, Bound::prompt},
      {"RepliesWithInvalidUtf8", [] { return replyingWithBody("{\"access\":\"\xFF\"}"); }, kNotJson,
       Bound::prompt},
      {"RepliesWithAnOverlongForm", [] { return replyingWithBody("{\"access\":\"\xC0\xAF\"}"); },
       kNotJson, Bound::prompt},
      {"RepliesWithAnEncodedSurrogate",
       [] { return replyingWithBody("{\"message\":\"\xED\xA0\x80\"}"); }, kNotJson, Bound::prompt},
      {"NestsAMillionLevelsDeep", [] { return replyingWithBody(nested(1'000'000)); }, kNotJson,
       Bound::prompt},
      {"NestsAMillionLevelsDeepInsideAccess",
       [] { return replyingWithBody(R"({"access":)" + nested(1'000'000) + "}"); }, kNotJson,
       Bound::prompt},
      {"OpensAMillionLevelsAndNeverCloses",
       [] { return replyingWithBody(std::string(1'000'000, '{')); }, kNotJson, Bound::prompt},
      {"SendsANumberBeyondADouble", [] { return replyingWithBody(R"({"access":1e999})"); },
       kNotJson, Bound::prompt},
      {"SendsANegativeNumberBeyondADouble",
       [] { return replyingWithBody(R"({"message":-1e400})"); }, kNotJson, Bound::prompt},
      // An integer beyond 64 bits is still a number a double holds.
      {"SendsAnIntegerBeyondSixtyFourBits",
       [] { return replyingWithBody(R"({"access":true,"n":123456789012345678901234567890})"); },
       kGranted, Bound::prompt},
  };
}

backends::CurlHttpTransport::Options shortTimeOuts(std::string caPem) {
  return {.caPem = std::move(caPem),
          .connectTimeout = kConnectTimeout,
          .stallTimeout = kStallTimeout,
          .totalTimeout = kTotalTimeout,
          .maxReplyBytes = kCap};
}

class HostileServer : public ::testing::TestWithParam<HostileCase> {
 protected:
  static void SetUpTestSuite() { testing_support::bypassProxiesForLoopback(); }
};

TEST_P(HostileServer, EndsInItsVerdictWithinItsBound) {
  const HostileCase& c = GetParam();
  const Scene scene = c.make();
  backends::CurlHttpTransport transport(shortTimeOuts(scene.caPem));
  const fakes::FixedClock clock;
  const ExchangeServices services{transport, clock, 7919};

  const auto start = std::chrono::steady_clock::now();
  const VerificationVerdict verdict = verifyLogin(services, scene.url, "alice", kPassword);
  const auto took = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(verdict, c.verdict) << verdict.statusText;
  EXPECT_LE(took, limitOf(c.bound));
  if (scene.otherServerWasReached) {
    EXPECT_FALSE(scene.otherServerWasReached()) << "the request went on to the other server";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileServer, ::testing::ValuesIn(hostileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The real transport, with every request sent to the scene's server instead of the built-in
// endpoint, which no test can serve.
class ToSceneTransport final : public platform::HttpTransport {
 public:
  explicit ToSceneTransport(const Scene& scene, std::function<bool()> whileBlocked = {})
      : url_(scene.url), real_(withHook(shortTimeOuts(scene.caPem), std::move(whileBlocked))) {}
  std::optional<std::string> send(const platform::HttpRequest& request) override {
    EXPECT_EQ(request.url, build_settings::authEndpointUrl);
    platform::HttpRequest redirected = request;
    redirected.url = url_;
    return real_.send(redirected);
  }

 private:
  static backends::CurlHttpTransport::Options withHook(backends::CurlHttpTransport::Options options,
                                                       std::function<bool()> whileBlocked) {
    options.whileBlocked = std::move(whileBlocked);
    return options;
  }

  std::string url_;
  backends::CurlHttpTransport real_;
};

struct PaneCase {
  const char* name;
  std::function<Scene()> make;
  bool mayLeave;
  const char* status;
  Bound bound;
};

void PrintTo(const PaneCase& c, std::ostream* out) { *out << c.name; }

class HostileServerBehindThePane : public ::testing::TestWithParam<PaneCase> {
 protected:
  static void SetUpTestSuite() { testing_support::bypassProxiesForLoopback(); }
};

TEST_P(HostileServerBehindThePane, ExitCheckAnswersWithinItsBound) {
  const PaneCase& c = GetParam();
  const Scene scene = c.make();
  ToSceneTransport transport(scene);
  const fakes::FixedClock clock;
  fakes::RecordingLauncher launcher;
  fakes::RecordingPaneHost host;
  pane::MyInstallerPane pane(host, {transport, clock, launcher});
  const testing_support::FilledInFields fields(pane, "alice", kPassword);

  const auto start = std::chrono::steady_clock::now();
  const bool mayLeave = pane.shouldExitPane(host::InstallerDirectionForward);
  const auto took = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(mayLeave, c.mayLeave);
  EXPECT_EQ(fields.status->stringValue(), c.status);
  EXPECT_LE(took, limitOf(c.bound));
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileServerBehindThePane,
    ::testing::Values(PaneCase{"Grants", [] { return replyingWithBody(R"({"access":true})"); },
                               true, "", Bound::prompt},
                      PaneCase{"AcceptsAndSaysNothing", silentPort, false,
                               "Unexcepted error: Code 1", Bound::connect},
                      PaneCase{"DripsAByteEveryFewSeconds",
                               [] {
                                 return replying({.body = R"({"access":true})",
                                                  .delivery = Reply::Delivery::drip});
                               },
                               false, "Unexcepted error: Code 1", Bound::stall},
                      PaneCase{"NestsAMillionLevelsDeep",
                               [] { return replyingWithBody(nested(1'000'000)); }, false,
                               "Unexcepted error: Code 1", Bound::prompt}),
    [](const auto& info) { return std::string(info.param.name); });

// A host whose user has quit while the exchange holds it.
class QuitHost final : public host::PaneHost {
 public:
  void setNextEnabled(bool enabled) override { recording.setNextEnabled(enabled); }
  host::Workspace& workspace() override { return recording.workspace(); }
  host::AlertPresenter& alertPresenter() override { return recording.alertPresenter(); }
  bool whileBlocked() override {
    ++whileBlockedCalls;
    return false;
  }

  fakes::RecordingPaneHost recording;
  int whileBlockedCalls = 0;
};

TEST(HostileServerBehindThePaneQuit, AQuitWhileTheServerSaysNothingEndsTheExitCheckAtOnce) {
  testing_support::bypassProxiesForLoopback();
  const Scene scene = replying({.delivery = Reply::Delivery::never});
  QuitHost host;
  // As the bundle's entry point wires it: the transport waits through the pane's host.
  ToSceneTransport transport(scene, [&host] { return host.whileBlocked(); });
  const fakes::FixedClock clock;
  fakes::RecordingLauncher launcher;
  pane::MyInstallerPane pane(host, {transport, clock, launcher});
  const testing_support::FilledInFields fields(pane, "alice", kPassword);
  const std::size_t runsOnEntering = launcher.runs.size();

  const auto start = std::chrono::steady_clock::now();
  const bool mayLeave = pane.shouldExitPane(host::InstallerDirectionForward);
  const auto took = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(launcher.runs.size(), runsOnEntering) << "a keychain write was started";
  // No verdict came: the pane stays, and nothing is stored.
  EXPECT_FALSE(mayLeave);
  EXPECT_EQ(fields.status->stringValue(), "Unexcepted error: Code 1");
  EXPECT_EQ(host.whileBlockedCalls, 1);
  EXPECT_LE(took, limitOf(Bound::prompt));
}

}  // namespace
}  // namespace verification
