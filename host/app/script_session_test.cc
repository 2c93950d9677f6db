/*
 * Runs ScriptSession on text held in memory against a TestPane and checks its JSON answers, the
 * changes the pane saw and the exit status. A test sets the fixture's members, calls run() with
 * one event a line, then compares; answers[0] belongs to the first line, often the continue that
 * brings up the pane. Each run() builds a new session, installer and pane, while the settings stay
 * as the test left them. The last test builds its own session instead, because it changes the pane
 * between two writes.
 */
#include "host/app/script_session.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "host/app/summary_text.h"
#include "host/app/test_pane.h"
#include "support/utf8.h"

namespace host {
namespace {

using nlohmann::json;
using std::string_literals::operator""s;

// Runs the automation mode over the given lines against a TestPane and returns its answers.
class ScriptSessionTest : public ::testing::Test {
 protected:
  std::vector<json> run(const std::string& lines) {
    std::istringstream input(lines);
    std::ostringstream output;
    ScriptSession session(input, output);
    // The session serves the installer both as workspace and as alert presenter, so opened
    // addresses and alerts come back through the answers.
    Installer installer(session, session);
    auto pane = std::make_unique<testing::TestPane>(installer);
    // Kept as a reference because the pointer moves into the installer below.
    auto& seen = *pane;
    seen.nextEnabledOnEnter = nextEnabledOnEnter_;
    seen.exitAnswer = exitAnswer_;
    seen.keepsChangedTexts = keepsChangedTexts_;
    seen.writeEndsAs = writeEndsAs_;
    // Loaded while `pane` still owns the TestPane: the view is connected to it, and the next line
    // moves the pointer away.
    auto view = loadView(testing::kTestViewDescription, *pane);
    installer.attachPane(LoadedPlugin{"test", std::move(pane), std::move(view)});
    session.run(installer);
    // Copied out before unloadPane(), after which `seen` must not be used.
    changes_ = seen.changes;
    changeCount_ = seen.changeCount;
    entered_ = seen.entered;
    alertsClosed_ = seen.alertsClosed;
    installer.unloadPane();  // as the host does before it works out its exit status
    exitStatus_ = exitStatusFromSummary(installer.credentialWrite());
    raw_ = output.str();
    std::vector<json> answers;
    std::istringstream reader(raw_);
    // Parsed line by line, so an answer spread over two lines, or other output among the answers,
    // throws and fails the test.
    for (std::string line; std::getline(reader, line);) answers.push_back(json::parse(line));
    return answers;
  }

  // The first four are settings for the pane, read at the start of run(); the others are results,
  // replaced by each run.
  bool nextEnabledOnEnter_ = true;
  bool exitAnswer_ = true;
  bool keepsChangedTexts_ = true;
  std::optional<CredentialWriteState> writeEndsAs_;
  int exitStatus_ = -1;
  std::vector<std::string> changes_;
  std::size_t changeCount_ = 0;
  std::vector<InstallerSectionDirection> entered_;
  int alertsClosed_ = 0;
  std::string raw_;
};

TEST_F(ScriptSessionTest, AnswersEachEventWithEveryMember) {
  const auto answers = run(R"({"do":"continue"})"
                           "\n");
  ASSERT_EQ(answers.size(), 1u);
  const auto& a = answers[0];
  for (const char* member :
       {"step", "title", "login", "passwordLength", "status", "statusChanges", "continueEnabled",
        "backEnabled", "opened", "stored", "summary", "notice", "error"}) {
    // contains() tells a missing member from one that is there and null, as notice and error are
    // here.
    EXPECT_TRUE(a.contains(member)) << member;
  }
  EXPECT_EQ(a["step"], "pane");
  EXPECT_EQ(a["title"], "Test Pane");
  EXPECT_EQ(a["notice"], nullptr);
  EXPECT_EQ(a["error"], nullptr);
  EXPECT_EQ(a["backEnabled"], true);
}

// Goes from the introduction to the summary and back, with one press too many at either end, which
// is refused and leaves the step as it was.
TEST_F(ScriptSessionTest, WalksTheStepsBothWays) {
  const auto answers =
      run("{\"do\":\"back\"}\n{\"do\":\"continue\"}\n{\"do\":\"continue\"}\n{\"do\":\"continue\"}\n"
          "{\"do\":\"back\"}\n{\"do\":\"back\"}\n");
  ASSERT_EQ(answers.size(), 6u);
  EXPECT_EQ(answers[0]["error"], "Go Back is disabled");
  EXPECT_EQ(answers[0]["step"], "introduction");
  EXPECT_EQ(answers[0]["title"], "Introduction");
  EXPECT_EQ(answers[1]["step"], "pane");
  EXPECT_EQ(answers[2]["step"], "summary");
  EXPECT_EQ(answers[2]["title"], "Summary");
  // Both texts come from one event: the status showed "checking" and was emptied again before the
  // answer.
  EXPECT_EQ(answers[2]["statusChanges"], json::array({"checking", ""}));
  EXPECT_EQ(answers[3]["error"], "Continue is disabled");
  EXPECT_EQ(answers[4]["step"], "pane");
  EXPECT_EQ(answers[5]["step"], "introduction");
  // Two entries, not one: Go Back from the summary enters the pane anew, with the backward
  // direction.
  EXPECT_EQ(entered_, (std::vector<InstallerSectionDirection>{InstallerDirectionForward,
                                                              InstallerDirectionBackward}));
}

// The press is taken and the pane says no, so the refusal shows in the status and not as an error.
TEST_F(ScriptSessionTest, RefusedExitStaysOnThePane) {
  exitAnswer_ = false;
  const auto answers = run("{\"do\":\"continue\"}\n{\"do\":\"continue\"}\n");
  EXPECT_EQ(answers[1]["step"], "pane");
  EXPECT_EQ(answers[1]["status"], "refused");
  EXPECT_EQ(answers[1]["error"], nullptr);
}

// Unlike a refused exit, a press on the disabled button is not taken: it is an error, and the
// status does not change.
TEST_F(ScriptSessionTest, ContinueDisabledByThePaneIsRefused) {
  nextEnabledOnEnter_ = false;
  const auto answers = run("{\"do\":\"continue\"}\n{\"do\":\"continue\"}\n");
  EXPECT_EQ(answers[0]["continueEnabled"], false);
  EXPECT_EQ(answers[1]["error"], "Continue is disabled");
  EXPECT_EQ(answers[1]["statusChanges"], json::array());
}

// Six changes in all: three for typing "j", "é" and the fullwidth "＠", two for erasing, one for
// the paste. The last erase asks for 5 where 1 is left and changes nothing.
TEST_F(ScriptSessionTest, EditsReachThePaneOneChangeEach) {
  const auto answers =
      run("{\"do\":\"continue\"}\n"
          "{\"do\":\"type\",\"field\":\"login\",\"text\":\"j\xC3\xA9\xEF\xBC\xA0\"}\n"
          "{\"do\":\"erase\",\"field\":\"login\",\"count\":2}\n"
          "{\"do\":\"paste\",\"field\":\"password\",\"text\":\"s\xC3\xA9same\"}\n"
          "{\"do\":\"erase\",\"field\":\"login\",\"count\":5}\n");
  ASSERT_EQ(answers.size(), 5u);
  EXPECT_EQ(answers[1]["login"], "j\xC3\xA9\xEF\xBC\xA0");
  EXPECT_EQ(answers[2]["login"], "j");
  EXPECT_EQ(answers[3]["passwordLength"], 6);
  EXPECT_EQ(answers[4]["error"], "the field holds fewer characters");
  EXPECT_EQ(answers[4]["login"], "j");
  EXPECT_EQ(changes_, (std::vector<std::string>{"j", "j\xC3\xA9", "j\xC3\xA9\xEF\xBC\xA0",
                                                "j\xC3\xA9", "j", "s\xC3\xA9same"}));
  EXPECT_EQ(raw_.find("same"), std::string::npos) << "the password never appears";
}

// The small-string buffer holds 15 bytes: a longer field's text lives on the heap, where an
// edit that kept views into the old text would read freed memory.
TEST_F(ScriptSessionTest, ErasingFromALongFieldKeepsItsText) {
  const auto answers =
      run("{\"do\":\"continue\"}\n"
          "{\"do\":\"paste\",\"field\":\"login\",\"text\":\"aaaaaaaaaaaaaaaaaaaa\"}\n"
          "{\"do\":\"erase\",\"field\":\"login\",\"count\":2}\n");
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[2]["error"], nullptr);
  EXPECT_EQ(answers[2]["login"], std::string(18, 'a'));
  EXPECT_EQ(changes_, (std::vector<std::string>{std::string(20, 'a'), std::string(19, 'a'),
                                                std::string(18, 'a')}));
}

// Every edit on each field, with texts longer than the small-string buffer, multi-byte
// characters and a NUL: type it, erase three, paste it, erase it all, erase one too many.
TEST_F(ScriptSessionTest, EveryEditOnLongMultiByteAndNulTexts) {
  struct Case {
    const char* name;
    std::string json;  // the text as it stands in the event
    std::string text;  // the text itself
  };
  // One literal is split after \xA9 because the "a" that follows would be read as one more hex
  // digit. The suffix s keeps a NUL and what comes after it, where a plain literal turned into a
  // string would end at the NUL.
  const Case cases[] = {
      {"long", "the login is longer than sixteen bytes", "the login is longer than sixteen bytes"},
      {"multi-byte",
       "j\xC3\xA9"
       "an dupont \xE2\x80\x93 \xEF\xBC\xA0 \xF0\x9F\x98\x80 \\u00e9t\\u00e9",
       "j\xC3\xA9"
       "an dupont \xE2\x80\x93 \xEF\xBC\xA0 \xF0\x9F\x98\x80 \xC3\xA9t\xC3\xA9"},
      {"NUL", "ali\\u0000ce", "ali\0ce"s},
      {"NUL in a long text", "a long login with a NUL \\u0000 in the middle",
       "a long login with a NUL \0 in the middle"s},
  };
  for (const char* field : {"login", "password"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(field) + ", " + c.name);
      const auto pieces = support::codePoints(c.text);
      // Counted in code points, as the events count: "é" is one, though it has two bytes.
      const auto n = pieces.size();
      const auto edit = [&](const char* what, const std::string& member) {
        return std::string("{\"do\":\"") + what + "\",\"field\":\"" + field + "\"," + member +
               "}\n";
      };
      const auto answers =
          run("{\"do\":\"continue\"}\n" + edit("type", "\"text\":\"" + c.json + "\"") +
              edit("erase", "\"count\":3") + edit("paste", "\"text\":\"" + c.json + "\"") +
              edit("erase", "\"count\":" + std::to_string(n)) + edit("erase", "\"count\":1"));
      ASSERT_EQ(answers.size(), 6u);
      // What the field shows in an answer: the login itself, the password by its length.
      const auto shown = [&](const json& answer) {
        return std::string(field) == "login" ? answer["login"]
                                             : json(answer["passwordLength"].get<std::size_t>());
      };
      const auto prefix = [&](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += pieces[i];
        return text;
      };
      const auto shownFor = [&](std::size_t count) {
        return std::string(field) == "login" ? json(prefix(count)) : json(count);
      };
      // Holds for the texts with a NUL too, since their field stays empty throughout.
      EXPECT_EQ(answers[5]["error"], "the field holds fewer characters");
      if (c.text.find('\0') != std::string::npos) {
        // Nothing of the text is taken, not even the part before the NUL.
        EXPECT_EQ(answers[1]["error"], "\"text\" must not hold a NUL character");
        EXPECT_EQ(answers[3]["error"], "\"text\" must not hold a NUL character");
        // With nothing typed, the erases of 3 and of n are refused as well, so the field is empty
        // in every answer.
        for (const auto& answer : answers) EXPECT_EQ(shown(answer), shownFor(0));
        EXPECT_TRUE(changes_.empty());
        continue;
      }
      for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(answers[i]["error"], nullptr) << i;
      EXPECT_EQ(shown(answers[1]), shownFor(n));
      EXPECT_EQ(shown(answers[2]), shownFor(n - 3));
      EXPECT_EQ(shown(answers[3]), shownFor(n));
      EXPECT_EQ(shown(answers[4]), shownFor(0));
      // The changes in order: n for typing, 3 for erasing, 1 for the paste and n for erasing all.
      // The 38 characters of the "long" text make 80.
      std::vector<std::string> expected;
      for (std::size_t i = 1; i <= n; ++i) expected.push_back(prefix(i));
      for (std::size_t i = 1; i <= 3; ++i) expected.push_back(prefix(n - i));
      expected.push_back(c.text);
      for (std::size_t i = 1; i <= n; ++i) expected.push_back(prefix(n - i));
      EXPECT_EQ(changes_, expected);
    }
  }
}

// Each edit is linear in its length: a type and an erase of 100,000 characters (250,000 bytes)
// end in the test's normal time. bench/ measures how long they take.
TEST_F(ScriptSessionTest, ALongTypeThenEraseCompletes) {
  // If kept, the 100,000 growing texts of the type alone would take about 12.5 GB, so the changes
  // are only counted.
  keepsChangedTexts_ = false;
  std::string text;
  // Each round adds characters of 1, 2, 3 and 4 bytes: 25,000 rounds make 100,000 code points in
  // 250,000 bytes.
  for (int i = 0; i < 25000; ++i) text += "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  const auto answers =
      run("{\"do\":\"continue\"}\n{\"do\":\"type\",\"field\":\"password\",\"text\":\"" + text +
          "\"}\n{\"do\":\"erase\",\"field\":\"password\",\"count\":100000}\n");
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[1]["passwordLength"], 100000);
  EXPECT_EQ(answers[2]["passwordLength"], 0);
  EXPECT_EQ(answers[2]["error"], nullptr);
  EXPECT_EQ(changeCount_, 200000u);
}

// A refused line is answered with why, changes nothing, and the next line is read as usual. The
// bound is written out here, not taken from the session: 1 MiB is what the users are told.
TEST_F(ScriptSessionTest, RefusesLongLinesAndNulBytesAndReadsOnFromTheNextLine) {
  constexpr std::size_t kMiB = 1'048'576;
  // Fills the event with the letter "a" until the whole line has exactly `length` bytes: the rest
  // of it takes 40, so 1,048,576 leaves 1,048,536 letters. `length` must be at least 40.
  const auto pasteOfLength = [](std::size_t length) {
    const std::string head = R"({"do":"paste","field":"login","text":")";
    const std::string tail = R"("})";
    return head + std::string(length - head.size() - tail.size(), 'a') + tail;
  };
  // The 2 skips the colon and the opening quote; the 4 leaves out those two and the closing quote
  // and brace. The letters in the search keep it from matching an earlier member.
  const auto textOf = [](const std::string& paste) {
    return paste.substr(paste.find(":\"aaa") + 2, paste.size() - paste.find(":\"aaa") - 4);
  };
  struct Case {
    const char* name;
    std::string line;
    json error;
    std::string login;  // after the line
  };
  const std::string tooLong = "the line is longer than 1 MiB";
  const std::string nul = "the line holds a NUL byte";
  // A CR belongs to the line's end and is not counted, so a line at the bound passes with one,
  // while one more byte of text does not. What stands before the first NUL is a whole event, and
  // the step checked below shows that its "back" was not carried out.
  const Case cases[] = {
      {"1,048,576 bytes", pasteOfLength(1'048'576), nullptr, textOf(pasteOfLength(1'048'576))},
      {"1,048,576 bytes and a CR", pasteOfLength(1'048'576) + "\r", nullptr,
       textOf(pasteOfLength(1'048'576))},
      {"1,048,577 bytes", pasteOfLength(1'048'577), tooLong, ""},
      {"2 MiB", pasteOfLength(2 * kMiB), tooLong, ""},
      {"3 MiB of garbage", std::string(3 * kMiB, 'x'), tooLong, ""},
      {"a NUL and garbage after a valid event", "{\"do\":\"back\"}\0garbage"s, nul, ""},
      {"a raw NUL in a text",
       "{\"do\":\"type\",\"field\":\"login\",\"text\":\"ali\0ce is longer\"}"s, nul, ""},
      {"a NUL alone", "\0"s, nul, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The line stands between two ordinary events: the first brings up the pane, the last types
    // "ok" after whatever login the line left, which shows that reading went on at the start of
    // the next line.
    const auto answers = run("{\"do\":\"continue\"}\n" + c.line +
                             "\n{\"do\":\"type\",\"field\":\"login\",\"text\":\"ok\"}\n");
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[1]["error"], c.error);
    EXPECT_EQ(answers[1]["step"], "pane");
    EXPECT_EQ(answers[1]["login"], c.login);
    EXPECT_EQ(answers[2]["error"], nullptr);
    EXPECT_EQ(answers[2]["login"], c.login + "ok");
  }
}

TEST_F(ScriptSessionTest, RefusesLongLinesAndNulBytesWhileANoticeIsOpen) {
  // The first ok ends in a NUL and the next line, all spaces, is one byte too long: both are
  // refused and the notice stays up. Only the plain ok closes it.
  const auto answers = run("{\"do\":\"continue\"}\n{\"do\":\"info\"}\n" + "{\"do\":\"ok\"}\0"s +
                           "\n" + std::string(1'048'577, ' ') + "\n{\"do\":\"ok\"}\n");
  ASSERT_EQ(answers.size(), 5u);
  EXPECT_EQ(answers[2]["error"], "the line holds a NUL byte");
  EXPECT_FALSE(answers[2]["notice"].is_null());
  EXPECT_EQ(answers[3]["error"], "the line is longer than 1 MiB");
  EXPECT_FALSE(answers[3]["notice"].is_null());
  EXPECT_TRUE(answers[4]["notice"].is_null());
  EXPECT_EQ(alertsClosed_, 1);
}

TEST_F(ScriptSessionTest, RefusesLinesThatAreNotEventsAndChangesNothing) {
  // The last line would be a valid type of "x" but for its depth, so the whole event must be
  // refused and not just its nested part.
  const char* lines[] = {
      "not json",
      "",
      "[1]",
      R"({"what":"continue"})",
      R"({"do":"dance"})",
      R"({"do":"type","field":"email","text":"x"})",
      R"({"do":"type","field":"login","text":7})",
      R"({"do":"erase","field":"login","count":-1})",
      R"({"do":"click","control":"status"})",
      R"({"do":"ok"})",
      R"({"do":"type","field":"login","text":"x","nested":[[[[[[[[[[[]]]]]]]]]]]})",
  };
  std::string input;
  for (const char* line : lines) input += std::string(line) + "\n";
  const auto answers = run("{\"do\":\"continue\"}\n" + input);
  // The empty line is answered too; the one extra answer is the continue's, which is why
  // answers[i] goes with lines[i - 1].
  ASSERT_EQ(answers.size(), std::size(lines) + 1);
  for (std::size_t i = 1; i < answers.size(); ++i) {
    EXPECT_TRUE(answers[i]["error"].is_string()) << lines[i - 1];
    EXPECT_EQ(answers[i]["login"], "") << lines[i - 1];
  }
  EXPECT_TRUE(changes_.empty());
}

TEST_F(ScriptSessionTest, FieldsAreOnlyEditableOnThePane) {
  // No continue comes first, so the installer is still on the introduction.
  const auto answers = run(R"({"do":"type","field":"login","text":"x"})"
                           "\n");
  EXPECT_EQ(answers[0]["error"], "the entry fields are not shown on this step");
}

TEST_F(ScriptSessionTest, NoticeHoldsTheInputUntilOk) {
  // The info event is answered while the notice is up, the first ok once it is gone. The continue
  // and the type in between must not reach the pane: the step and the login stay as they were.
  const auto answers = run(
      "{\"do\":\"continue\"}\n{\"do\":\"info\"}\n{\"do\":\"continue\"}\n"
      "{\"do\":\"type\",\"field\":\"login\",\"text\":\"x\"}\n{\"do\":\"ok\"}\n{\"do\":\"ok\"}\n");
  ASSERT_EQ(answers.size(), 6u);
  const json notice = {{"message", "Heading"}, {"informative", "Details"}, {"buttons", {"Ok"}}};
  EXPECT_EQ(answers[1]["notice"], notice);
  EXPECT_EQ(answers[1]["error"], nullptr);
  EXPECT_EQ(answers[2]["error"], "a notice is open: only \"ok\" is accepted");
  EXPECT_EQ(answers[2]["step"], "pane");
  EXPECT_EQ(answers[3]["login"], "");
  EXPECT_EQ(answers[4]["notice"], nullptr);
  EXPECT_EQ(answers[4]["error"], nullptr);
  EXPECT_EQ(answers[5]["error"], "no notice is open");
  EXPECT_EQ(alertsClosed_, 1);
}

TEST_F(ScriptSessionTest, QuitEndsTheSessionAndSoDoesTheEndOfInput) {
  EXPECT_EQ(run("{\"do\":\"quit\"}\n{\"do\":\"continue\"}\n").size(), 1u);
  // Two answers, none for the end of the input itself; the alert still returns to the pane, so it
  // counts as closed.
  EXPECT_EQ(run("{\"do\":\"continue\"}\n{\"do\":\"info\"}\n").size(), 2u);
  EXPECT_EQ(alertsClosed_, 1) << "the input ended while the notice was up";
}

// The summary and "stored" follow the keychain write: null while it runs, then what became of
// it, and the exit status with it.
TEST_F(ScriptSessionTest, TheSummarySaysWhatBecameOfTheKeychainWrite) {
  struct Case {
    CredentialWriteState state;
    bool stored;
    std::vector<std::string> summary;
    int exitStatus;
  };
  const std::string verified = "Your BRELM account was verified.";
  const std::string closing =
      "Press Close to close the installer, or Go Back to change the account.";
  const std::string notStored =
      "Your login was not stored in the keychain for the print server 192.0.2.7.";
  // A write that stored gives exit status 0, the other five states give 3, each with its own
  // explanation in the summary.
  const Case cases[] = {
      {CredentialWriteState::stored,
       true,
       {verified, "Your login is stored in the keychain for the print server 192.0.2.7.", closing},
       0},
      {CredentialWriteState::keychainUnreachable,
       false,
       {verified, notStored,
        "The keychain cannot be reached: no keychain service answers in this session.",
        "Ask your administrator to set up a keychain for your session, then press Go Back and "
        "try again."},
       3},
      {CredentialWriteState::keychainLocked,
       false,
       {verified, notStored,
        "The keychain stays locked, or it has no default keyring to store the login in.",
        "Unlock your keychain, or create its default keyring if it has none, then press Go Back "
        "and try again."},
       3},
      {CredentialWriteState::refused,
       false,
       {verified, notStored, "The keychain refused to store the login.",
        "Press Go Back and try again, or ask your administrator."},
       3},
      {CredentialWriteState::toolDidNotStart,
       false,
       {verified, notStored, "The keychain tool could not start.",
        "Ask your administrator: the installer is not complete on this computer."},
       3},
      {CredentialWriteState::timedOut,
       false,
       {verified, notStored, "The keychain did not answer in time.",
        "Press Go Back and try again; if it happens again, ask your administrator."},
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    writeEndsAs_ = c.state;
    // The second wait finds no write running and is answered with the same result as the first.
    const auto answers =
        run("{\"do\":\"continue\"}\n{\"do\":\"continue\"}\n{\"do\":\"wait\"}\n"
            "{\"do\":\"wait\"}\n");
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0]["stored"], nullptr);
    EXPECT_EQ(answers[0]["summary"], nullptr) << "only on the summary";
    EXPECT_EQ(answers[1]["step"], "summary");
    EXPECT_EQ(answers[1]["stored"], nullptr) << "the write is still running";
    EXPECT_EQ(
        answers[1]["summary"],
        json({verified, "Storing your login in the keychain for the print server 192.0.2.7...",
              closing}));
    for (const auto& answer : {answers[2], answers[3]}) {
      EXPECT_EQ(answer["error"], nullptr);
      EXPECT_EQ(answer["stored"], c.stored);
      EXPECT_EQ(answer["summary"], json(c.summary));
    }
    EXPECT_EQ(exitStatus_, c.exitStatus);
  }
}

// A pane that reports no write leaves the summary and the exit status as they always were; so
// does an installer that never reaches a grant.
TEST_F(ScriptSessionTest, WithoutAReportedWriteTheSummaryIsTheVerifiedAccountAlone) {
  const auto answers = run("{\"do\":\"continue\"}\n{\"do\":\"continue\"}\n{\"do\":\"wait\"}\n");
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[2]["error"], nullptr);
  EXPECT_EQ(answers[2]["stored"], nullptr);
  EXPECT_EQ(answers[2]["summary"],
            json({"Your BRELM account was verified.",
                  "Press Close to close the installer, or Go Back to change the account."}));
  EXPECT_EQ(exitStatus_, 0);

  // A write ending like this would give exit status 3; here the pane refuses to be left, so no
  // grant starts one.
  writeEndsAs_ = CredentialWriteState::refused;
  exitAnswer_ = false;
  run("{\"do\":\"continue\"}\n{\"do\":\"continue\"}\n");
  EXPECT_EQ(exitStatus_, 0);
}

// The exit status follows the last grant's write: a later write that stores makes up for an
// earlier one that did not.
TEST_F(ScriptSessionTest, TheLastGrantsWriteDecidesTheExitStatus) {
  // Set up without run(), because the pane's setting must change between two writes of one
  // session. The events go to the summary, wait, go back and come to the summary a second time.
  std::istringstream input(
      "{\"do\":\"continue\"}\n{\"do\":\"continue\"}\n{\"do\":\"wait\"}\n{\"do\":\"back\"}\n"
      "{\"do\":\"continue\"}\n{\"do\":\"wait\"}\n");
  std::ostringstream output;
  ScriptSession session(input, output);
  Installer installer(session, session);
  auto pane = std::make_unique<testing::TestPane>(installer);
  auto& seen = *pane;
  seen.writeEndsAs = CredentialWriteState::refused;
  auto view = loadView(testing::kTestViewDescription, *pane);
  installer.attachPane(LoadedPlugin{"test", std::move(pane), std::move(view)});
  // Switches the setting once the first write has ended refused, so that the second one stores.
  installer.setCredentialWriteObserver([&] {
    // The next write, after Go Back, stores.
    if (installer.credentialWrite()->state == CredentialWriteState::refused) {
      seen.writeEndsAs = CredentialWriteState::stored;
    }
  });
  session.run(installer);
  // Shows that the first write did fail; without this, the 0 below could come from a session in
  // which no write failed.
  EXPECT_NE(output.str().find("\"stored\":false"), std::string::npos) << output.str();
  // Cleared before the pane is unloaded, because the lambda refers to `seen`, which is part of it.
  installer.setCredentialWriteObserver({});
  installer.unloadPane();
  EXPECT_EQ(exitStatusFromSummary(installer.credentialWrite()), 0);
}

}  // namespace
}  // namespace host
