/*
 * Checks both forms of the connection check's report against made-up checks and probe results,
 * with no network and a fixed time, so that dates and day counts are exact. Most tests start from
 * trustedCheck(), a complete two-certificate connection, and change only what they are about; the
 * refused ones start from an empty check. hostileCheck() and hostileProbe() put one misleading
 * text in the places a server can reach, and the tests then look for raw characters in the lines
 * and for an exact round trip in the JSON.
 */
#include "backends/connection_check_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace backends {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

// 2026-12-19 00:00:00 UTC
const auto kNow = std::chrono::system_clock::time_point(std::chrono::seconds(1797638400));

// Only the server's certificate takes its remaining time from the caller, and a negative one makes
// it expired. The issuer's has 3650 days left, so it adds no warning of its own. The four times
// all differ and increase, so that a step printed with another's time fails a comparison.
CurlHttpTransport::ConnectionCheck trustedCheck(std::chrono::system_clock::duration leftToServer) {
  CurlHttpTransport::ConnectionCheck check;
  check.trusted = true;
  check.address = "127.0.0.1 port 47443";
  check.tls = TlsSessionFacts{
      "TLSv1.3",
      "TLS_AES_256_GCM_SHA384",
      {{"CN=localhost", "CN=Example CA", {"DNS:localhost", "IP:127.0.0.1"}, kNow + leftToServer},
       {"CN=Example CA", "CN=Example Root", {}, kNow + 3650 * 24h}}};
  check.nameResolved = 41us;
  check.connected = 170us;
  check.certificatesReceived = 5120us;
  check.tlsDone = 6846us;
  return check;
}

// The one test that pins the whole text, its order, indentation and line breaks included; a change
// of wording in the report has to be made here too.
TEST(ConnectionCheckReport, ShowsTheConnectionAndEachCertificateOfTheChain) {
  // The empty probe result means none was asked for, which gives the "connection only" heading and
  // no probe line. 400 days from 2026-12-19 are 365 to the same day of 2027 and 35 more, to
  // 2028-01-23.
  EXPECT_EQ(connectionCheckReport("https://localhost:47443/drivers/auth", trustedCheck(400 * 24h),
                                  {}, kNow),
            "Checking https://localhost:47443/drivers/auth (connection only: no request is sent)\n"
            "  address reached: 127.0.0.1 port 47443\n"
            "  TLS: TLSv1.3, cipher TLS_AES_256_GCM_SHA384\n"
            "  certificate 1 (the server's):\n"
            "    subject: CN=localhost\n"
            "    issuer: CN=Example CA\n"
            "    names: DNS:localhost, IP:127.0.0.1\n"
            "    expires: 2028-01-23 00:00:00 UTC (400 days left)\n"
            "  certificate 2:\n"
            "    subject: CN=Example CA\n"
            "    issuer: CN=Example Root\n"
            "    names: (none)\n"
            "    expires: 2036-12-16 00:00:00 UTC (3650 days left)\n"
            "  times from the start: name resolved 0.041 ms, connected 0.170 ms, certificates "
            "received 5.120 ms, TLS handshake done 6.846 ms\n"
            "The endpoint answered and is trusted.\n");
}

// Walks the time left across each point where the text changes: the 30-day limit, the singular
// "day", the last second and the end itself.
TEST(ConnectionCheckReport, WarnsOfACertificateEndingWithinThirtyDays) {
  struct Case {
    std::chrono::system_clock::duration left;
    const char* says;
    bool warns;
  };
  // Two seconds part the first two cases: just over 30 days rounds down to 30 and is quiet, just
  // under rounds down to 29 and warns. 36 hours give one whole day, hence "day" without an s. One
  // second left is 0 days but not yet expired.
  const Case cases[] = {
      {30 * 24h + 1s, "(30 days left)", false},
      {30 * 24h - 1s, "(29 days left)", true},
      {36h, "(1 day left)", true},
      {1s, "(0 days left)", true},
      {-1h, "(expired)\n    WARNING: this certificate has expired", true},
  };
  for (const auto& c : cases) {
    const std::string report = connectionCheckReport("https://x/", trustedCheck(c.left), {}, kNow);
    EXPECT_THAT(report, HasSubstr(c.says)) << c.says;
    const std::string warning = "WARNING";
    // Compares the presence of the word with the expected flag, so that one line covers the cases
    // that warn and the one that must not. The second certificate never warns, so a match can only
    // come from the first.
    EXPECT_EQ(report.find(warning) != std::string::npos, c.warns) << c.says;
  }
}

// The check has no address, no TLS facts and no time beyond the name's resolution, so each
// fallback wording of the report appears at once.
TEST(ConnectionCheckReport, EndsWithWhyWhenTheEndpointCannotBeUsed) {
  CurlHttpTransport::ConnectionCheck check;
  check.failure = "connection refused: nothing answers at that address and port (libcurl: x)";
  check.nameResolved = 60us;
  const std::string report = connectionCheckReport("https://localhost:1/", check, {}, kNow);
  EXPECT_THAT(report, HasSubstr("  address reached: none\n"));
  // The colon matters: the line of times says "TLS handshake done" even here, and only the
  // session's line has "TLS:".
  EXPECT_THAT(report, Not(HasSubstr("TLS:")));
  EXPECT_THAT(report, HasSubstr("name resolved 0.060 ms, connected not reached, certificates "
                                "received not reached, TLS handshake done not reached\n"));
  EXPECT_THAT(report, ::testing::EndsWith("The endpoint cannot be used: connection refused: "
                                          "nothing answers at that address and port (libcurl: "
                                          "x)\n"));
}

// Texts a server may put in its certificates or its reply, each a way to mislead a terminal or
// its reader: a title set, a screen cleared, C1 controls, line and paragraph separators, the text
// turned around, a NUL, bytes that are not UTF-8.
const std::vector<std::string> kHostileTexts = {
    "\x1B]0;owned\x07",
    "\x1B[2J\x1B[31mred",
    "csi\u009B2J",
    "next\u0085line",
    "one\u2028two\u2029three",
    "\u202Etxt.exe",
    "\u202A\u202B\u202C\u202D",
    "\u2066isolated\u2069\u2067\u2068",
    std::string("nul\0byte", 8),
    "bad\xFF\xC3",
};

// Every character that must never reach a terminal raw, as UTF-8.
const std::vector<std::string> kNeverRaw = {"\x1B",   "\x07",   std::string(1, '\0'),
                                            "\x7F",   "\u0085", "\u009B",
                                            "\u2028", "\u2029", "\u202A",
                                            "\u202B", "\u202C", "\u202D",
                                            "\u202E", "\u2066", "\u2067",
                                            "\u2068", "\u2069", "\xFF"};

// A check whose every text of the server's is `text`: both certificates' subjects, issuers and
// names, and the reason it failed when it is not trusted.
CurlHttpTransport::ConnectionCheck hostileCheck(const std::string& text, bool trusted) {
  // Starts from the complete check so that both certificates exist to be overwritten; the
  // dereference of tls below relies on it.
  CurlHttpTransport::ConnectionCheck check = trustedCheck(400 * 24h);
  check.trusted = trusted;
  // Set only for an untrusted check, the one case in which the report prints a failure.
  if (!trusted) check.failure = "certificate not trusted (libcurl: " + text + ")";
  for (auto& certificate : check.tls->chain) {
    certificate.subject = "CN=" + text;
    certificate.issuer = "O=" + text;
    // The harmless second name shows that the list goes on after the hostile one.
    certificate.names = {"DNS:" + text, "DNS:localhost"};
  }
  return check;
}

// The text lands in the reply, the verdict and the exchange's account, each printed by its own
// line of the report. The reply need not be valid JSON once the text is in it: the report copies
// it and never parses it.
ProbeResult hostileProbe(const std::string& text) {
  return {.asked = true,
          .answer = ProbeAnswer{.login = "installer-host-check@invalid",
                                .reply = "{\"message\":\"" + text + "\"}",
                                .verdict = "BRELM error: " + text,
                                .exchange = {"exchange: " + text},
                                .taken = 5ms}};
}

// Tries every hostile text in all its places at once and searches the whole report, so that a new
// line which prints a server's text without shown() is caught without a test of its own, provided
// the helpers fill its field.
TEST(ConnectionCheckReport, ShowsNoTextOfTheServersRawWhereverItStands) {
  for (const auto& text : kHostileTexts) {
    // Both states are needed: only an untrusted check prints its failure, which carries the text
    // into the last line.
    for (const bool trusted : {true, false}) {
      const std::string report = connectionCheckReport("https://x/", hostileCheck(text, trusted),
                                                       hostileProbe(text), kNow);
      for (const auto& raw : kNeverRaw) {
        EXPECT_THAT(report, Not(HasSubstr(raw)))
            << ::testing::PrintToString(text) << (trusted ? " trusted" : " untrusted");
      }
      // Each certificate still has its lines, its text in placeholders.
      EXPECT_THAT(report, HasSubstr("  certificate 2:\n    subject: CN=")) << trusted;
    }
  }
  // What a placeholder stands for: the control's picture, or U+FFFD.
  const std::string titled =
      connectionCheckReport("https://x/", hostileCheck("\x1B]0;owned\x07", true), {}, kNow);
  // ESC and BEL each become one visible sign while the printable "]0;owned" between them stays, so
  // the administrator can still see what was sent. The separator and the next name follow
  // unchanged.
  EXPECT_THAT(titled, HasSubstr("    names: DNS:\u241B]0;owned\u2407, DNS:localhost\n"));
}

// A script reads the exact texts back; the bytes printed are ASCII alone, so that nothing of the
// server's reaches a terminal raw when the object is shown.
TEST(ConnectionCheckJson, EscapesEveryTextOfTheServersAndGivesItBackExactly) {
  // A copy, not a reference, because the expected text of one case is rewritten further down.
  for (std::string text : kHostileTexts) {
    // Untrusted, so that the failure is filled in and carries the text too.
    const std::string printed =
        connectionCheckJson("https://x/", hostileCheck(text, false), hostileProbe(text), kNow);
    // Allows only printable ASCII and the line breaks of the indented dump, which is stricter than
    // a search for the characters of kNeverRaw. The assertion ends the test at the first wrong
    // byte instead of reporting each one.
    for (const char byte : printed) {
      const auto code = static_cast<unsigned char>(byte);
      ASSERT_TRUE(code == '\n' || (code >= 0x20 && code < 0x7F))
          << ::testing::PrintToString(text) << ": byte " << int(code);
    }
    // Parsing undoes the escapes, so the comparisons below show that nothing was lost or altered
    // on the way, the NUL inside its text included.
    const json report = json::parse(printed);
    // Each bad byte gives one U+FFFD: \xFF can start no sequence, and \xC3 opens one of two bytes
    // whose second never comes. The character after it, such as the failure's closing bracket, is
    // kept.
    if (text == "bad\xFF\xC3") text = "bad\uFFFD\uFFFD";  // not UTF-8: replaced, never thrown
    EXPECT_EQ(report["certificates"][1]["subject"], "CN=" + text);
    EXPECT_EQ(report["certificates"][0]["issuer"], "O=" + text);
    EXPECT_EQ(report["certificates"][0]["names"], json::array({"DNS:" + text, "DNS:localhost"}));
    EXPECT_EQ(report["failure"], "certificate not trusted (libcurl: " + text + ")");
    EXPECT_EQ(report["probe"]["reply"], "{\"message\":\"" + text + "\"}");
    EXPECT_EQ(report["probe"]["status_text"], "BRELM error: " + text);
  }
}

// Takes the two extremes, a complete trusted check and a refused connection, so that each field
// that can be null is seen with a value and without.
TEST(ConnectionCheckJson, HoldsTheConnectionTheChainTheVerdictAndTheTimes) {
  // 20 days are inside the warning limit but not expired, so the two flags of the first
  // certificate differ. Its end is 2027-01-08, 20 days after kNow.
  const json trusted = json::parse(connectionCheckJson("https://localhost:47443/drivers/auth",
                                                       trustedCheck(20 * 24h), {}, kNow));
  EXPECT_EQ(trusted["endpoint"], "https://localhost:47443/drivers/auth");
  EXPECT_EQ(trusted["checked_at"], "2026-12-19T00:00:00Z");
  EXPECT_EQ(trusted["address"], "127.0.0.1 port 47443");
  EXPECT_EQ(trusted["tls_version"], "TLSv1.3");
  EXPECT_EQ(trusted["cipher"], "TLS_AES_256_GCM_SHA384");
  EXPECT_EQ(trusted["trusted"], true);
  EXPECT_EQ(trusted["failure"], nullptr);
  EXPECT_EQ(trusted["verdict"], "The endpoint answered and is trusted.");
  EXPECT_EQ(trusted["probe"], nullptr) << "no probe asked for";
  ASSERT_EQ(trusted["certificates"].size(), 2u);
  // Compares the whole object, so a key added, dropped or renamed fails here, as it could break a
  // script that reads it.
  EXPECT_EQ(trusted["certificates"][0], json({{"subject", "CN=localhost"},
                                              {"issuer", "CN=Example CA"},
                                              {"names", {"DNS:localhost", "IP:127.0.0.1"}},
                                              {"expires", "2027-01-08T00:00:00Z"},
                                              {"days_left", 20},
                                              {"expired", false},
                                              {"expires_within_30_days", true}}));
  EXPECT_EQ(trusted["certificates"][1]["expires_within_30_days"], false);
  // Numbers, not the texts of the other form: 170 microseconds are 0.17 here and "0.170 ms" there.
  EXPECT_EQ(trusted["times_ms"], json({{"name_resolved", 0.041},
                                       {"connected", 0.17},
                                       {"certificates_received", 5.12},
                                       {"tls_handshake_done", 6.846}}));

  // No address, no TLS facts and only the first time set, with a probe asked for but left without
  // an answer.
  CurlHttpTransport::ConnectionCheck refused;
  refused.failure = "connection refused";
  refused.nameResolved = 60us;
  const json nothing =
      json::parse(connectionCheckJson("https://localhost:1/", refused, {.asked = true}, kNow));
  EXPECT_EQ(nothing["address"], nullptr);
  EXPECT_EQ(nothing["tls_version"], nullptr);
  // An empty array, not null, so that a script can loop over it without a special case.
  EXPECT_EQ(nothing["certificates"], json::array());
  EXPECT_EQ(nothing["trusted"], false);
  EXPECT_EQ(nothing["verdict"], "The endpoint cannot be used: connection refused");
  EXPECT_EQ(nothing["times_ms"]["connected"], nullptr);
  // Differs from the null above: the probe was asked for, and the object says why it was not sent.
  EXPECT_EQ(nothing["probe"], json({{"sent", false}, {"why", "the endpoint cannot be used"}}));
}

// An untrusted server's chain is what its administrator must see: shown as a trusted one is,
// under a line that says it was not accepted.
TEST(ConnectionCheckReport, ShowsTheChainOfAServerItDidNotTrust) {
  // Keeps the TLS facts and the time the certificates came, and clears only the handshake's end:
  // the state of a chain that was received and then refused.
  CurlHttpTransport::ConnectionCheck check = trustedCheck(400 * 24h);
  check.trusted = false;
  check.tlsDone = {};
  check.failure =
      "certificate not trusted (OpenSSL verify result 20: unable to get local issuer "
      "certificate)";
  const std::string report = connectionCheckReport("https://x/", check, {}, kNow);
  // One match across several lines, which also pins the place of the "not accepted" line: after
  // the session's line and before the first certificate.
  EXPECT_THAT(report, HasSubstr("  TLS: TLSv1.3, cipher TLS_AES_256_GCM_SHA384\n"
                                "  the certificates the server presented, not accepted:\n"
                                "  certificate 1 (the server's):\n"
                                "    subject: CN=localhost\n"));
  EXPECT_THAT(report, HasSubstr("  certificate 2:\n    subject: CN=Example CA\n"));
  EXPECT_THAT(report, HasSubstr("connected 0.170 ms, certificates received 5.120 ms, TLS "
                                "handshake done not reached\n"));
  EXPECT_THAT(report, ::testing::EndsWith("The endpoint cannot be used: certificate not trusted "
                                          "(OpenSSL verify result 20: unable to get local issuer "
                                          "certificate)\n"));
}

// The probe's answer as the service gave it, each way it can come back.
TEST(ConnectionCheckReport, ShowsTheProbesAnswerAsTheServiceGaveIt) {
  // shows holds parts that must each appear somewhere in the report; name only labels a failure.
  struct Case {
    const char* name;
    ProbeResult probe;
    std::vector<std::string> shows;
  };
  // Covers the three states of a probe, then the three forms of a reply: a text, an empty one and
  // one that is not UTF-8. An empty string still counts as a reply, unlike std::nullopt, and the
  // two have different wordings. The grant has an empty verdict, which the report replaces with
  // "(access granted)".
  const Case cases[] = {
      {"not asked", {}, {"(connection only: no request is sent)\n"}},
      {"not sent", {.asked = true}, {"  probe: not sent, since the endpoint cannot be used\n"}},
      {"a wrong token",
       {.asked = true,
        .answer = ProbeAnswer{.login = "installer-host-check@invalid",
                              .reply = R"({"message":"Invalid token"})",
                              .verdict = "BRELM error: Invalid token",
                              .exchange = {"exchange: POST https://x/: HTTP 400, reply 27 bytes"},
                              .taken = 4200us}},
       {"(the connection, then the probe's one request)\n",
        "  probe: one verification request as login \"installer-host-check@invalid\", which no "
        "member can have (nothing is stored), answered in 4.200 ms\n"
        "    exchange: POST https://x/: HTTP 400, reply 27 bytes\n"
        "    the service's reply: {\"message\":\"Invalid token\"}\n"
        "    the pane would say: BRELM error: Invalid token\n"}},
      {"no reply",
       {.asked = true, .answer = ProbeAnswer{.reply = "", .verdict = "Unexcepted error: Code 1"}},
       {"    the service's reply: (none)\n    the pane would say: Unexcepted error: Code 1\n"}},
      {"not UTF-8",
       {.asked = true,
        .answer = ProbeAnswer{.reply = std::nullopt, .verdict = "Unexcepted error: Code 1"}},
       {"    the service's reply: (not UTF-8)\n"}},
      {"a grant",
       {.asked = true, .answer = ProbeAnswer{.reply = R"({"access":true})", .verdict = ""}},
       {"    the service's reply: {\"access\":true}\n    the pane would say: (access granted)\n"}},
  };
  for (const auto& c : cases) {
    // The connection is the same trusted one for each case, even the probe that was not sent, so
    // that only the probe's part varies.
    const std::string report =
        connectionCheckReport("https://x/", trustedCheck(400 * 24h), c.probe, kNow);
    for (const auto& part : c.shows) EXPECT_THAT(report, HasSubstr(part)) << c.name;
    // The last line speaks of the connection alone: a refused token or an unreadable reply does
    // not change it.
    EXPECT_THAT(report, ::testing::EndsWith("The endpoint answered and is trusted.\n")) << c.name;
    const json object =
        json::parse(connectionCheckJson("https://x/", trustedCheck(400 * 24h), c.probe, kNow));
    // Without an answer the probe has no such keys; the null and the "not sent" object are
    // compared in the JSON test above.
    if (c.probe.answer) {
      EXPECT_EQ(object["probe"]["sent"], true) << c.name;
      // The verdict alone is enough to expect here, because the case whose reply is not UTF-8 has
      // a verdict that is not empty.
      EXPECT_EQ(object["probe"]["granted"], c.probe.answer->verdict.empty()) << c.name;
      // An empty reply must come back as "", and null is kept for a text that is not UTF-8.
      EXPECT_EQ(object["probe"]["reply"],
                c.probe.answer->reply ? json(*c.probe.answer->reply) : json(nullptr))
          << c.name;
    }
  }
}

}  // namespace
}  // namespace backends
