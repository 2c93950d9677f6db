#include "backends/same_origin_redirect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/eight_bit_locale.h"

namespace backends {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

TEST(SameOrigin, IsTheSchemeHostAndPortWrittenAnyWay) {
  struct Case {
    const char* url;
    const char* other;
    bool same;
  };
  for (const auto& [url, other, same] : std::vector<Case>{
           {"https://example.org/a", "https://example.org/b?c#d", true},
           {"https://example.org/a", "https://example.org:443/b", true},
           {"https://example.org/a", "HTTPS://EXAMPLE.ORG/b", true},
           {"https://example.org:8443/a", "https://example.org:8443/b", true},
           {"https://[::1]:8443/a", "https://[::1]:8443/b", true},
           {"https://example.org/a", "https://user:pass@example.org/b", true},
           {"https://example.org/a", "https://example.org:8443/b", false},
           {"https://example.org/a", "https://www.example.org/b", false},
           {"https://example.org/a", "https://example.org.evil.test/b", false},
           {"https://127.0.0.1/a", "https://localhost/b", false},
           {"https://example.org/a", "http://example.org:443/b", false},
           {"http://example.org/a", "http://example.org/b", false},
           {"https://example.org/a", "ftp://example.org/b", false},
           {"https://example.org/a", "not an address", false},
           {"https://example.org/a", "", false},
       }) {
    EXPECT_EQ(isSameHttpsOrigin(url, other), same) << url << " " << other;
  }
}

// A host that is not ASCII is refused however it is written: libcurl connects to its IDNA form.
TEST(SameOrigin, IsNoneForAHostThatIsNotAscii) {
  for (const char* host : {"pr\xDDnters.example", "pr%DDnters.example", "pr\xC4\xB0nters.example",
                           "pr\xC3\xADnters.example", "printers.example\xC2\xA0"}) {
    const std::string url = std::string("https://") + host + "/a";
    EXPECT_FALSE(isSameHttpsOrigin(url, url)) << url;
    EXPECT_FALSE(isSameHttpsOrigin("https://printers.example/a", url)) << url;
  }
}

// The C library folds case by the locale; under Turkish ISO-8859-9 it takes a capital I with a
// dot (0xDD) for "i" and a dotless i (0xFD) for "I", but not "I" for "i".
TEST(SameOrigin, FoldsCaseInAsciiAloneUnderAnEightBitLocale) {
  const testing_support::TurkishEightBitLocale turkish;
  struct Case {
    const char* url;
    const char* other;
    bool same;
  };
  for (const auto& [url, other, same] : std::vector<Case>{
           {"https://printers.example/a", "https://pr\xDDnters.example/b", false},
           {"https://PRINTERS.example/a", "https://pr\xFDnters.example/b", false},
           {"https://printers.example/a", "https://PRINTERS.EXAMPLE/b", true},
           {"https://PRINTERS.example/a", "https://printers.example/b", true},
           {"https://printers.example/a", "HTTPS://printers.example/b", true},
       }) {
    EXPECT_EQ(isSameHttpsOrigin(url, other), same) << url << " " << other;
  }
}

const platform::HttpRequest kPost{
    "POST",
    "https://example.org/drivers/auth",
    {{"token", "7"}, {"Content-Length", "19"}, {"content-type", "application/json"}},
    R"({"password":"\u0000"})"};

TEST(RedirectRequest, KeepsTheMethodAndBodyOn307And308) {
  for (const long status : {307L, 308L}) {
    const auto next = requestAfterRedirect(kPost, status, "https://example.org/canonical");
    ASSERT_TRUE(next) << status;
    EXPECT_EQ(next->method, "POST");
    EXPECT_EQ(next->url, "https://example.org/canonical");
    EXPECT_EQ(next->headers, kPost.headers);
    EXPECT_EQ(next->body, kPost.body);
  }
}

TEST(RedirectRequest, TurnsAPostIntoAGetWithoutItsBodyOn301To303) {
  for (const long status : {301L, 302L, 303L}) {
    const auto next = requestAfterRedirect(kPost, status, "https://example.org/canonical");
    ASSERT_TRUE(next) << status;
    EXPECT_EQ(next->method, "GET");
    EXPECT_EQ(next->body, "");
    EXPECT_THAT(next->headers, ElementsAre(Pair("token", "7"))) << status;
  }
}

TEST(RedirectRequest, KeepsOtherMethodsOn301And302AndMakesAGetOf303) {
  const platform::HttpRequest put{"PUT", "https://example.org/x", {}, "body"};
  EXPECT_EQ(requestAfterRedirect(put, 301, "https://example.org/y")->method, "PUT");
  EXPECT_EQ(requestAfterRedirect(put, 302, "https://example.org/y")->body, "body");
  EXPECT_EQ(requestAfterRedirect(put, 303, "https://example.org/y")->method, "GET");
  const platform::HttpRequest head{"HEAD", "https://example.org/x", {}, ""};
  EXPECT_EQ(requestAfterRedirect(head, 303, "https://example.org/y")->method, "HEAD");
}

TEST(RedirectRequest, FollowsNothingElse) {
  for (const long status : {200L, 300L, 304L, 305L, 306L, 400L}) {
    EXPECT_EQ(requestAfterRedirect(kPost, status, "https://example.org/canonical"), std::nullopt)
        << status;
  }
  EXPECT_EQ(requestAfterRedirect(kPost, 307, "https://example.net/drivers/auth"), std::nullopt);
}

// libcurl would turn user information into an Authorization header of the service's choosing.
TEST(RedirectRequest, FollowsNoAddressHoldingUserInformation) {
  for (const char* location :
       {"https://brelm:secret@example.org/canonical", "https://brelm@example.org/canonical",
        "https://:secret@example.org/canonical", "https://@example.org/canonical",
        "https://brelm:@example.org:443/canonical"}) {
    for (const long status : {302L, 307L}) {
      EXPECT_EQ(requestAfterRedirect(kPost, status, location), std::nullopt)
          << status << " " << location;
    }
  }
  // An "@" past the authority is no user information.
  EXPECT_TRUE(requestAfterRedirect(kPost, 307, "https://example.org/canonical?by=brelm@example"));
}

}  // namespace
}  // namespace backends
