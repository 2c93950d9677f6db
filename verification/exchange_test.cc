#include "verification/exchange.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <stdexcept>

#include "backends/http_curl.h"
#include "testing/fakes/fake_http_transport.h"
#include "testing/fakes/fixed_clock.h"
#include "testing/fakes/scoped_time_zone.h"
#include "testing/https_test_server.h"
#include "testing/idle_port.h"

namespace verification {
namespace {

using namespace std::chrono_literals;
using std::chrono::March;
using std::chrono::sys_days;
using ::testing::ElementsAre;
using ::testing::Pair;

constexpr std::string_view kUrl = "https://brelm.example.org/drivers/auth";

// Local time is UTC in these tests, so that the day on the fixed clock is the day in the token.
class Exchange : public ::testing::Test {
 protected:
  fakes::ScopedTimeZone zone_{"UTC0"};

  fakes::FakeHttpTransport transport_;
  fakes::FixedClock clock_{sys_days{2024y / March / 14d} + 9h};
  ExchangeServices services_{transport_, clock_, 7919};

 private:
};

TEST_F(Exchange, PostsTheBodyUnchangedWithTheThreeHeadersInOrder) {
  const std::string body = "{\"login\":\"jos\xC3\xA9\"}";
  getDataFrom(services_, kUrl, body);

  ASSERT_EQ(transport_.requests().size(), 1u);
  const platform::HttpRequest& sent = transport_.requests().front();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.url, kUrl);
  EXPECT_EQ(sent.body, body);
  EXPECT_THAT(sent.headers, ElementsAre(Pair("token", std::to_string(14 * 7919)),
                                        Pair("Content-Length", "17"),  // bytes, not characters
                                        Pair("Content-Type", "application/json")));
}

TEST_F(Exchange, SendsAnyBodyAndCountsItsBytes) {
  getDataFrom(services_, kUrl, "");
  getDataFrom(services_, kUrl, std::string("a\0b", 3));
  ASSERT_EQ(transport_.requests().size(), 2u);
  EXPECT_THAT(transport_.requests()[0].headers[1], Pair("Content-Length", "0"));
  EXPECT_EQ(transport_.requests()[1].body, std::string("a\0b", 3));
  EXPECT_THAT(transport_.requests()[1].headers[1], Pair("Content-Length", "3"));
}

TEST_F(Exchange, TokenHeaderIsTheDecimalProductReadAnewForEachCall) {
  struct Case {
    std::chrono::system_clock::time_point moment;
    std::int64_t multiplier;
    std::string token;
  };
  const Case cases[] = {
      {sys_days{2024y / March / 1d}, 7919, "7919"},
      {sys_days{2024y / March / 1d} - 1s, 7919, std::to_string(29 * 7919)},
      {sys_days{2024y / March / 31d} + 23h, -12, "-372"},
      {sys_days{2024y / March / 1d}, std::numeric_limits<std::int64_t>::min(),
       "-9223372036854775808"},
      {sys_days{2024y / March / 2d}, std::numeric_limits<std::int64_t>::max(), "-2"},
  };
  for (const Case& c : cases) {
    clock_.set(c.moment);
    const ExchangeServices services{transport_, clock_, c.multiplier};
    getDataFrom(services, kUrl, "{}");
    EXPECT_THAT(transport_.requests().back().headers.front(), Pair("token", c.token));
  }
}

TEST_F(Exchange, ReplyTextIsTheBodyEmptyOnFailureAndNothingWhenNotUtf8) {
  struct Case {
    std::optional<std::string> transportReply;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {R"({"access":true})", R"({"access":true})"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"", ""},
      {std::nullopt, ""},  // a failed transport counts as an empty body
      {"\xFF", std::nullopt},
      {"{\"message\":\"\xC3\"}", std::nullopt},
  };
  for (const Case& c : cases) {
    transport_.setReply(c.transportReply);
    EXPECT_EQ(getDataFrom(services_, kUrl, "{}"), c.text);
  }
}

TEST_F(Exchange, ATransportThatThrowsCountsAsFailed) {
  class ThrowingTransport final : public platform::HttpTransport {
   public:
    std::optional<std::string> send(const platform::HttpRequest&) override {
      throw std::runtime_error("no route");
    }
  } throwing;
  const ExchangeServices services{throwing, clock_, 7919};
  EXPECT_EQ(getDataFrom(services, kUrl, "{}"), "");
  EXPECT_EQ(verifyLogin(services, kUrl, "a", "b").outcome, VerifyOutcome::replyNotJson);
}

TEST_F(Exchange, VerifyLoginSendsTheEntriesAndReadsTheVerdictFromTheReply) {
  struct Case {
    std::optional<std::string> reply;
    VerificationVerdict verdict;
  };
  const Case cases[] = {
      {R"({"access":true})", {VerifyOutcome::granted, ""}},
      {R"({"message":"Bad password"})",
       {VerifyOutcome::refusedByService, "BRELM error: Bad password"}},
      {"{}", {VerifyOutcome::accessMissing, "Unexcepted error: Code 2"}},
      {"[]", {VerifyOutcome::replyNotObject, "Unexcepted error: Code 3"}},
      {std::nullopt, {VerifyOutcome::replyNotJson, "Unexcepted error: Code 1"}},
      {"{\"access\":\"\xFF\"}", {VerifyOutcome::replyNotJson, "Unexcepted error: Code 1"}},
  };
  for (const Case& c : cases) {
    transport_.setReply(c.reply);
    EXPECT_EQ(verifyLogin(services_, kUrl, "jdoe", "p\"w"), c.verdict);
    EXPECT_EQ(transport_.requests().back().url, kUrl);
    EXPECT_EQ(transport_.requests().back().body, bodyForLogin("jdoe", "p\"w"));
  }
}

TEST_F(Exchange, VerifyLoginSendsEvenEmptyEntries) {
  verifyLogin(services_, kUrl, "", "");
  ASSERT_EQ(transport_.requests().size(), 1u);
  EXPECT_EQ(transport_.requests().front().body.size(), 44u);
  EXPECT_THAT(transport_.requests().front().headers[1], Pair("Content-Length", "44"));
}

// The whole exchange over real HTTPS: what reaches the service and what its reply makes.
TEST_F(Exchange, OverHttpsTheVerdictDependsOnTheBodyWhateverTheStatus) {
  testing_support::HttpsTestServer server;
  backends::CurlHttpTransport curl({.caPem = server.caPem(),
                                    .connectTimeout = 2s,
                                    .stallTimeout = 2s,
                                    .maxReplyBytes = 64 * 1024});
  const ExchangeServices services{curl, clock_, 7919};
  const std::string url = server.url("/drivers/auth");

  struct Case {
    int status;
    std::string body;
    VerifyOutcome outcome;
  };
  const Case cases[] = {
      {200, R"({"access":true})", VerifyOutcome::granted},
      {500, R"({"access":true})", VerifyOutcome::granted},
      {401, R"({"message":"Wrong password"})", VerifyOutcome::refusedByService},
      {200, R"({"message":"Wrong password"})", VerifyOutcome::refusedByService},
      {502, "<html>Bad gateway</html>", VerifyOutcome::replyNotJson},
      {200, "\xFF\xFE", VerifyOutcome::replyNotJson},
  };
  for (const Case& c : cases) {
    server.setReply({.status = c.status, .body = c.body});
    EXPECT_EQ(verifyLogin(services, url, "jos\xC3\xA9", "pa/ss").outcome, c.outcome)
        << c.status << " " << c.body;
  }

  const auto received = server.requests();
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.front().method, "POST");
  EXPECT_EQ(received.front().path, "/drivers/auth");
  EXPECT_EQ(received.front().body,
            "{\"login\":\"jos\xC3\xA9\",\"password\":\"pa/ss\",\"type\":\"printers\"}");
  EXPECT_THAT(received.front().headerValues("token"), ElementsAre(std::to_string(14 * 7919)));
  EXPECT_THAT(received.front().headerValues("Content-Length"), ElementsAre("54"));
  EXPECT_THAT(received.front().headerValues("Content-Type"), ElementsAre("application/json"));
}

TEST_F(Exchange, OverHttpsAnUnreachableServiceIsCodeOne) {
  const testing_support::IdlePort refusing(testing_support::IdlePort::Kind::refusing);
  backends::CurlHttpTransport curl({.caPem = "", .connectTimeout = 2s, .stallTimeout = 2s});
  const ExchangeServices services{curl, clock_, 7919};
  const std::string url = "https://127.0.0.1:" + std::to_string(refusing.port()) + "/drivers/auth";
  EXPECT_EQ(verifyLogin(services, url, "a", "b"),
            (VerificationVerdict{VerifyOutcome::replyNotJson, "Unexcepted error: Code 1"}));
}

}  // namespace
}  // namespace verification
