#include "backends/http_curl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <future>
#include <string>

#include "testing/https_test_server.h"
#include "testing/idle_port.h"

namespace backends {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::HttpsTestServer;
using testing_support::IdlePort;
using testing_support::Reply;

constexpr std::size_t kCap = 4096;

class CurlTransport : public ::testing::Test {
 protected:
  // A proxy set in the environment must not stand between the client and 127.0.0.1.
  static void SetUpTestSuite() {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  }

  static platform::HttpRequest post(std::string url, std::string body = "{}") {
    return {"POST", std::move(url), {{"Content-Type", "application/json"}}, std::move(body)};
  }

  // Sends on a thread of its own: a transport that never gives up shows as a failure here
  // rather than as a test that hangs without a word.
  std::optional<std::string> sendWaitingAtMost(const platform::HttpRequest& request,
                                               std::chrono::seconds limit = 15s) {
    auto reply = std::async(std::launch::async, [&] { return transport_.send(request); });
    EXPECT_EQ(reply.wait_for(limit), std::future_status::ready) << "the transport never gave up";
    return reply.get();
  }

  HttpsTestServer server_;
  CurlHttpTransport transport_{
      {.caPem = server_.caPem(), .connectTimeout = 1s, .stallTimeout = 1s, .maxReplyBytes = kCap}};
};

TEST_F(CurlTransport, SendsTheMethodPathHeadersAndBodyBytesAsGiven) {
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

    const auto received = server_.requests().back();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.path, "/drivers/auth");
    EXPECT_EQ(received.body, body);
    EXPECT_THAT(received.headerValues("token"), ElementsAre("-55433"));
    EXPECT_THAT(received.headerValues("Content-Length"), ElementsAre(std::to_string(body.size())));
    EXPECT_THAT(received.headerValues("Content-Type"), ElementsAre("application/json"));
    EXPECT_THAT(received.headerValues("Expect"), IsEmpty());
    EXPECT_THAT(received.headerValues("Cookie"), IsEmpty());
  }
}

TEST_F(CurlTransport, SendsOtherMethodsByNameWithTheirBody) {
  server_.setReply({.body = "ok"});
  EXPECT_EQ(transport_.send({"PUT", server_.url("/x"), {}, "body"}), "ok");
  const auto received = server_.requests().back();
  EXPECT_EQ(received.method, "PUT");
  EXPECT_EQ(received.body, "body");
}

TEST_F(CurlTransport, RefusesHeaderFieldsThatWouldStartAnotherLine) {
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
  EXPECT_THAT(server_.requests(), IsEmpty());
}

TEST_F(CurlTransport, ReturnsTheBodyWhateverTheHttpStatus) {
  for (const int status : {200, 201, 202, 400, 401, 403, 404, 418, 429, 500, 502, 503}) {
    const std::string body = R"({"message":"status )" + std::to_string(status) + "\"}";
    server_.setReply({.status = status, .body = body});
    EXPECT_EQ(transport_.send(post(server_.url("/drivers/auth"))), body) << status;
  }
}

TEST_F(CurlTransport, ReturnsTheBodyBytesUnchangedAnEmptyBodyIncluded) {
  for (const std::string& body : {std::string(), std::string("\0\xFF\xC3<html>", 9)}) {
    server_.setReply({.body = body, .contentType = "text/html"});
    EXPECT_EQ(transport_.send(post(server_.url("/"))), body);
  }
}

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

TEST_F(CurlTransport, GivesUpOnAnEndlessReply) {
  server_.setReply({.delivery = Reply::Delivery::endless});
  EXPECT_EQ(sendWaitingAtMost(post(server_.url("/"))), std::nullopt);
}

TEST_F(CurlTransport, SpeaksHttpsOnly) {
  const IdlePort plain(IdlePort::Kind::silent);
  const std::string plainUrl = "http://127.0.0.1:" + std::to_string(plain.port()) + "/";
  for (const std::string& url : {plainUrl, std::string("file:///etc/hostname"),
                                 std::string("ftp://127.0.0.1/"), std::string("not a url")}) {
    EXPECT_EQ(transport_.send(post(url)), std::nullopt) << url;
  }
  EXPECT_FALSE(plain.hasWaitingConnection());
}

TEST_F(CurlTransport, NeverFollowsARedirectWhereverItPoints) {
  const IdlePort plain(IdlePort::Kind::silent);
  server_.setReplyFor("/target", {.body = R"({"access":true})"});
  server_.setReplyFor("/moved", Reply::redirectTo(server_.url("/target")));
  server_.setReplyFor("/kept", Reply::redirectTo(server_.url("/target"), 307));
  server_.setReplyFor("/downgrade",
                      Reply::redirectTo("http://127.0.0.1:" + std::to_string(plain.port()) + "/"));
  server_.setReplyFor("/file", Reply::redirectTo("file:///etc/passwd"));
  for (const char* path : {"/moved", "/kept", "/downgrade", "/file"}) {
    EXPECT_EQ(transport_.send(post(server_.url(path))), "") << "the redirect's own empty body";
  }
  for (const auto& request : server_.requests()) EXPECT_NE(request.path, "/target");
  EXPECT_FALSE(plain.hasWaitingConnection());
}

TEST_F(CurlTransport, RefusesAServerItCannotTrust) {
  const HttpsTestServer other;
  CurlHttpTransport systemStore({.caPem = "", .connectTimeout = 1s, .stallTimeout = 1s});
  CurlHttpTransport otherAuthority(
      {.caPem = other.caPem(), .connectTimeout = 1s, .stallTimeout = 1s});
  EXPECT_EQ(systemStore.send(post(server_.url("/"))), std::nullopt);
  EXPECT_EQ(otherAuthority.send(post(server_.url("/"))), std::nullopt);
  EXPECT_THAT(server_.requests(), IsEmpty());
}

TEST_F(CurlTransport, RefusesACertificateForAnotherName) {
  const HttpsTestServer localhostOnly({"localhost"});
  CurlHttpTransport transport(
      {.caPem = localhostOnly.caPem(), .connectTimeout = 1s, .stallTimeout = 1s});
  const std::string port = std::to_string(localhostOnly.port());
  EXPECT_EQ(transport.send(post("https://127.0.0.1:" + port + "/")), std::nullopt);
  EXPECT_EQ(transport.send(post("https://localhost:" + port + "/")), "");  // the name it has
}

TEST_F(CurlTransport, GivesUpOnAServerThatNeverAnswers) {
  server_.setReply({.delivery = Reply::Delivery::never});
  EXPECT_EQ(sendWaitingAtMost(post(server_.url("/"))), std::nullopt);
}

TEST_F(CurlTransport, GivesUpOnAServerThatDripsSlowerThanAByteASecond) {
  server_.setReply({.body = R"({"access":true})", .delivery = Reply::Delivery::drip});
  EXPECT_EQ(sendWaitingAtMost(post(server_.url("/"))), std::nullopt);
}

TEST_F(CurlTransport, GivesUpAfterTheTotalTimeOutHoweverSteadilyAPeerTrickles) {
  server_.setReply({.body = std::string(100, ' '), .delivery = Reply::Delivery::drip});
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
  EXPECT_TRUE(silent.hasWaitingConnection());
}

TEST_F(CurlTransport, FailsWhenTheConnectionIsRefused) {
  const IdlePort refusing(IdlePort::Kind::refusing);
  EXPECT_EQ(transport_.send(post("https://127.0.0.1:" + std::to_string(refusing.port()) + "/")),
            std::nullopt);
}

}  // namespace
}  // namespace backends
