#include "programs/brelm-dev-service/auth_request_check.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "programs/brelm-dev-service/day_token.h"

namespace dev_service {
namespace {

constexpr int kToday = 17;
constexpr std::int64_t kMultiplier = 7919;
// Written out instead of asked from expectedToken, so an error in that function cannot hide by
// appearing on both sides of the comparison.
const std::string kTodaysToken = "134623";  // 17 x 7919

// Replies are compared byte for byte, so a blank or a line feed added to the JSON would fail these
// tests.
const char kGranted[] = R"({"access":true})";
const char kInvalidToken[] = R"({"message":"Invalid token"})";
const char kWrongContentType[] = R"({"message":"Content-Type must be application/json"})";
const char kMalformed[] = R"({"message":"Malformed request"})";
const char kInvalidCredentials[] = R"({"message":"Invalid login or password"})";
const char kNotFound[] = R"({"message":"Not found"})";

// The body exactly as the client writes it, from already escaped JSON strings.
std::string body(const std::string& login, const std::string& password,
                 const std::string& type = "printers") {
  // Nothing is escaped here: a quote or backslash in an argument must already carry its backslash,
  // or the body is no longer the JSON intended.
  return R"({"login":")" + login + R"(","password":")" + password + R"(","type":")" + type +
         R"("})";
}

AuthRequest requestWithBody(std::string requestBody) {
  // The values fill AuthRequest by position: method, path, token, Content-Type, body. Reordering
  // the members of that struct would silently swap strings here.
  return {"POST", "/drivers/auth", kTodaysToken, "application/json", std::move(requestBody)};
}

// Initialised at program start from kTodaysToken, so it has to stay below that definition in the
// file.
const AuthRequest kAliceRequest = requestWithBody(body("alice", "wonderland"));

// Works on a copy, so the shared request stays as it is for the next case. The parameter is a
// plain function pointer, which a lambda converts to only when it captures nothing.
AuthRequest aliceWith(void (*change)(AuthRequest&)) {
  AuthRequest request = kAliceRequest;
  change(request);
  return request;
}

class DevServiceRequestCheck : public testing::Test {
 protected:
  // The shipped demo accounts, and one whose password needs escaping in JSON.
  static void SetUpTestSuite() {
    demoAccounts_ = AccountStore::loadFile(DEMO_ACCOUNTS_FILE);
    const auto entry = accountEntry("quoter", "say \"hi\" \\ bye", 1000);
    escapeAccounts_ = AccountStore::parse(R"({"accounts":[)" + entry.dump() + "]}", "test");
  }

  struct Case {
    const char* name;
    AuthRequest request;
    AuthVerdict verdict;
    int httpStatus;
    const char* replyBody;
  };

  static void expectReplies(const AccountStore& accounts, std::initializer_list<Case> cases) {
    for (const auto& c : cases) {
      const AuthReply reply = checkAuthRequest(c.request, accounts, {kToday}, kMultiplier);
      EXPECT_EQ(reply.verdict, c.verdict) << c.name << ": " << verdictName(reply.verdict);
      EXPECT_EQ(reply.httpStatus, c.httpStatus) << c.name;
      EXPECT_EQ(reply.body, c.replyBody) << c.name;
    }
  }

  // Empty until SetUpTestSuite has run; the tests dereference them without a check.
  static inline std::optional<AccountStore> demoAccounts_;
  static inline std::optional<AccountStore> escapeAccounts_;
};

// Depends on the demo file holding these three logins with these passwords. The two bytes \xC3\xA9
// are one accented letter in UTF-8. The last case shows that members are found by name and not by
// position.
TEST_F(DevServiceRequestCheck, GrantsEachDemoAccount) {
  expectReplies(
      *demoAccounts_,
      {
          {"alice", kAliceRequest, AuthVerdict::granted, 200, kGranted},
          {"bob", requestWithBody(body("bob", "builder")), AuthVerdict::granted, 200, kGranted},
          {"non-ASCII account", requestWithBody(body("jean dupont", "mot de passe \xC3\xA9")),
           AuthVerdict::granted, 200, kGranted},
          {"members in another order",
           requestWithBody(R"({"type":"printers","password":"wonderland","login":"alice"})"),
           AuthVerdict::granted, 200, kGranted},
      });
}

// Yesterday's token is 16 x 7919 = 126704 and tomorrow's 18 x 7919 = 142542. The next ones equal
// today's number but not its text, so a comparison by value would wrongly accept the leading zero.
// The last case is also wrong in Content-Type and body, and must still be refused for its token;
// its method and path are right because those are checked earlier.
TEST_F(DevServiceRequestCheck, RefusesTokensOtherThanTodays) {
  expectReplies(*demoAccounts_,
                {
                    {"yesterday's", aliceWith([](AuthRequest& r) { r.token = "126704"; }),
                     AuthVerdict::invalidToken, 400, kInvalidToken},
                    {"tomorrow's", aliceWith([](AuthRequest& r) { r.token = "142542"; }),
                     AuthVerdict::invalidToken, 400, kInvalidToken},
                    {"missing or repeated", aliceWith([](AuthRequest& r) { r.token.reset(); }),
                     AuthVerdict::invalidToken, 400, kInvalidToken},
                    {"empty", aliceWith([](AuthRequest& r) { r.token = ""; }),
                     AuthVerdict::invalidToken, 400, kInvalidToken},
                    {"leading zero", aliceWith([](AuthRequest& r) { r.token = "0134623"; }),
                     AuthVerdict::invalidToken, 400, kInvalidToken},
                    {"plus sign", aliceWith([](AuthRequest& r) { r.token = "+134623"; }),
                     AuthVerdict::invalidToken, 400, kInvalidToken},
                    {"trailing blank", aliceWith([](AuthRequest& r) { r.token = "134623 "; }),
                     AuthVerdict::invalidToken, 400, kInvalidToken},
                    {"checked before anything else",
                     {"POST", "/drivers/auth", "1", "text/plain", "not json"},
                     AuthVerdict::invalidToken,
                     400,
                     kInvalidToken},
                });
}

// Each day current somewhere is taken, and no other.
TEST_F(DevServiceRequestCheck, TakesTheTokenOfEachDayGivenAndOfNoOther) {
  const std::vector<int> days = {16, 17, 18};
  struct Case {
    const char* token;
    AuthVerdict verdict;
  };
  const Case cases[] = {
      {"126704", AuthVerdict::granted},       // 16 x 7919
      {"134623", AuthVerdict::granted},       // 17
      {"142542", AuthVerdict::granted},       // 18
      {"118785", AuthVerdict::invalidToken},  // 15
      {"150461", AuthVerdict::invalidToken},  // 19
  };
  for (const auto& c : cases) {
    AuthRequest request = kAliceRequest;
    request.token = c.token;
    EXPECT_EQ(checkAuthRequest(request, *demoAccounts_, days, kMultiplier).verdict, c.verdict)
        << c.token;
  }
}

TEST_F(DevServiceRequestCheck, TokenWrapsLikeTheClients) {
  constexpr auto kLargest = std::numeric_limits<std::int64_t>::max();
  AuthRequest request = kAliceRequest;
  request.token = "9223372036854775791";  // 17 x (2^63 - 1), modulo 2^64
  EXPECT_EQ(checkAuthRequest(request, *demoAccounts_, {kToday}, kLargest).verdict,
            AuthVerdict::granted);
}

// The header must match exactly: a charset parameter or other capitals are refused even though
// HTTP treats them as the same media type. An absent header is an empty optional, which also
// differs from the expected text.
TEST_F(DevServiceRequestCheck, RequiresPlainJsonContentType) {
  expectReplies(
      *demoAccounts_,
      {
          {"with charset",
           aliceWith([](AuthRequest& r) { r.contentType = "application/json; charset=utf-8"; }),
           AuthVerdict::wrongContentType, 400, kWrongContentType},
          {"other case", aliceWith([](AuthRequest& r) { r.contentType = "Application/JSON"; }),
           AuthVerdict::wrongContentType, 400, kWrongContentType},
          {"form",
           aliceWith([](AuthRequest& r) { r.contentType = "application/x-www-form-urlencoded"; }),
           AuthVerdict::wrongContentType, 400, kWrongContentType},
          {"missing or repeated", aliceWith([](AuthRequest& r) { r.contentType.reset(); }),
           AuthVerdict::wrongContentType, 400, kWrongContentType},
      });
}

TEST_F(DevServiceRequestCheck, RefusesBodiesTheClientNeverWrites) {
  // The token and Content-Type are valid throughout, so the body alone decides. The truncated one
  // keeps 30 characters and stops after the first letter of the password. The byte \xE9 alone is
  // not valid UTF-8. In the last case the second "login" would replace the first and leave a
  // perfectly good request for alice, so only the check for repeated names refuses it.
  expectReplies(
      *demoAccounts_,
      {
          {"empty", requestWithBody(""), AuthVerdict::malformedRequest, 400, kMalformed},
          {"not JSON", requestWithBody("login=alice&password=wonderland"),
           AuthVerdict::malformedRequest, 400, kMalformed},
          {"truncated", requestWithBody(body("alice", "wonderland").substr(0, 30)),
           AuthVerdict::malformedRequest, 400, kMalformed},
          {"trailing text", requestWithBody(body("alice", "wonderland") + "x"),
           AuthVerdict::malformedRequest, 400, kMalformed},
          {"not UTF-8", requestWithBody(body("jean dupont", "mot de passe \xE9")),
           AuthVerdict::malformedRequest, 400, kMalformed},
          {"array", requestWithBody("[" + body("alice", "wonderland") + "]"),
           AuthVerdict::malformedRequest, 400, kMalformed},
          {"no login", requestWithBody(R"({"password":"wonderland","type":"printers"})"),
           AuthVerdict::malformedRequest, 400, kMalformed},
          {"no password", requestWithBody(R"({"login":"alice","type":"printers"})"),
           AuthVerdict::malformedRequest, 400, kMalformed},
          {"no type", requestWithBody(R"({"login":"alice","password":"wonderland"})"),
           AuthVerdict::malformedRequest, 400, kMalformed},
          {"login a number",
           requestWithBody(R"({"login":7,"password":"wonderland","type":"printers"})"),
           AuthVerdict::malformedRequest, 400, kMalformed},
          {"password null",
           requestWithBody(R"({"login":"alice","password":null,"type":"printers"})"),
           AuthVerdict::malformedRequest, 400, kMalformed},
          {"type not printers", requestWithBody(body("alice", "wonderland", "scanners")),
           AuthVerdict::malformedRequest, 400, kMalformed},
          {"type in other case", requestWithBody(body("alice", "wonderland", "Printers")),
           AuthVerdict::malformedRequest, 400, kMalformed},
          {"type an array",
           requestWithBody(R"({"login":"alice","password":"wonderland","type":["printers"]})"),
           AuthVerdict::malformedRequest, 400, kMalformed},
          {"extra member",
           requestWithBody(
               R"({"login":"alice","password":"wonderland","type":"printers","admin":true})"),
           AuthVerdict::malformedRequest, 400, kMalformed},
          {"member given twice",
           requestWithBody(
               R"({"login":"mallory","login":"alice","password":"wonderland","type":"printers"})"),
           AuthVerdict::malformedRequest, 400, kMalformed},
      });
}

TEST_F(DevServiceRequestCheck, RefusesWrongCredentials) {
  expectReplies(*demoAccounts_,
                {
                    {"wrong password", requestWithBody(body("alice", "builder")),
                     AuthVerdict::invalidCredentials, 401, kInvalidCredentials},
                    {"password of another case", requestWithBody(body("alice", "Wonderland")),
                     AuthVerdict::invalidCredentials, 401, kInvalidCredentials},
                    {"empty password", requestWithBody(body("alice", "")),
                     AuthVerdict::invalidCredentials, 401, kInvalidCredentials},
                    {"unknown login", requestWithBody(body("carol", "wonderland")),
                     AuthVerdict::invalidCredentials, 401, kInvalidCredentials},
                    {"login with a blank more", requestWithBody(body("alice ", "wonderland")),
                     AuthVerdict::invalidCredentials, 401, kInvalidCredentials},
                    {"accent dropped", requestWithBody(body("jean dupont", "mot de passe e")),
                     AuthVerdict::invalidCredentials, 401, kInvalidCredentials},
                    {"quotes and backslash", requestWithBody(body("alice", R"(wonder\"land\\)")),
                     AuthVerdict::invalidCredentials, 401, kInvalidCredentials},
                });
}

TEST_F(DevServiceRequestCheck, UnescapesPasswordsBeforeComparing) {
  expectReplies(
      *escapeAccounts_,
      {
          {"escaped as the client does", requestWithBody(body("quoter", R"(say \"hi\" \\ bye)")),
           AuthVerdict::granted, 200, kGranted},
          {"escapes left in", requestWithBody(body("quoter", R"(say \\\"hi\\\" \\\\ bye)")),
           AuthVerdict::invalidCredentials, 401, kInvalidCredentials},
      });
}

// Token, Content-Type and body are all good here, so the 404 comes from the method or path. The
// path is compared whole: a trailing slash makes it another path.
TEST_F(DevServiceRequestCheck, AnswersOnlyPostToTheEndpoint) {
  expectReplies(*demoAccounts_,
                {
                    {"GET", aliceWith([](AuthRequest& r) { r.method = "GET"; }),
                     AuthVerdict::notFound, 404, kNotFound},
                    {"PUT", aliceWith([](AuthRequest& r) { r.method = "PUT"; }),
                     AuthVerdict::notFound, 404, kNotFound},
                    {"other path", aliceWith([](AuthRequest& r) { r.path = "/drivers/auth/"; }),
                     AuthVerdict::notFound, 404, kNotFound},
                    {"root", aliceWith([](AuthRequest& r) { r.path = "/"; }), AuthVerdict::notFound,
                     404, kNotFound},
                });
}

}  // namespace
}  // namespace dev_service
