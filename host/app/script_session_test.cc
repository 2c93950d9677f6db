#include "host/app/script_session.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "host/app/test_pane.h"

namespace host {
namespace {

using nlohmann::json;

// Runs the automation mode over the given lines against a TestPane and returns its answers.
class ScriptSessionTest : public ::testing::Test {
 protected:
  std::vector<json> run(const std::string& lines) {
    std::istringstream input(lines);
    std::ostringstream output;
    ScriptSession session(input, output);
    Installer installer(session, session);
    auto pane = std::make_unique<testing::TestPane>(installer);
    auto& seen = *pane;
    seen.nextEnabledOnEnter = nextEnabledOnEnter_;
    seen.exitAnswer = exitAnswer_;
    auto view = loadView(testing::kTestViewDescription, *pane);
    installer.attachPane(LoadedPlugin{"test", std::move(pane), std::move(view)});
    session.run(installer);
    changes_ = seen.changes;
    entered_ = seen.entered;
    alertsClosed_ = seen.alertsClosed;
    raw_ = output.str();
    std::vector<json> answers;
    std::istringstream reader(raw_);
    for (std::string line; std::getline(reader, line);) answers.push_back(json::parse(line));
    return answers;
  }

  bool nextEnabledOnEnter_ = true;
  bool exitAnswer_ = true;
  std::vector<std::string> changes_;
  std::vector<InstallerSectionDirection> entered_;
  int alertsClosed_ = 0;
  std::string raw_;
};

TEST_F(ScriptSessionTest, AnswersEachEventWithEveryMember) {
  const auto answers = run(R"({"do":"continue"})"
                           "\n");
  ASSERT_EQ(answers.size(), 1u);
  const auto& a = answers[0];
  for (const char* member : {"step", "title", "login", "passwordLength", "status", "statusChanges",
                             "continueEnabled", "backEnabled", "opened", "notice", "error"}) {
    EXPECT_TRUE(a.contains(member)) << member;
  }
  EXPECT_EQ(a["step"], "pane");
  EXPECT_EQ(a["title"], "Test Pane");
  EXPECT_EQ(a["notice"], nullptr);
  EXPECT_EQ(a["error"], nullptr);
  EXPECT_EQ(a["backEnabled"], true);
}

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
  EXPECT_EQ(answers[2]["statusChanges"], json::array({"checking", ""}));
  EXPECT_EQ(answers[3]["error"], "Continue is disabled");
  EXPECT_EQ(answers[4]["step"], "pane");
  EXPECT_EQ(answers[5]["step"], "introduction");
  EXPECT_EQ(entered_, (std::vector<InstallerSectionDirection>{InstallerDirectionForward,
                                                              InstallerDirectionBackward}));
}

TEST_F(ScriptSessionTest, RefusedExitStaysOnThePane) {
  exitAnswer_ = false;
  const auto answers = run("{\"do\":\"continue\"}\n{\"do\":\"continue\"}\n");
  EXPECT_EQ(answers[1]["step"], "pane");
  EXPECT_EQ(answers[1]["status"], "refused");
  EXPECT_EQ(answers[1]["error"], nullptr);
}

TEST_F(ScriptSessionTest, ContinueDisabledByThePaneIsRefused) {
  nextEnabledOnEnter_ = false;
  const auto answers = run("{\"do\":\"continue\"}\n{\"do\":\"continue\"}\n");
  EXPECT_EQ(answers[0]["continueEnabled"], false);
  EXPECT_EQ(answers[1]["error"], "Continue is disabled");
  EXPECT_EQ(answers[1]["statusChanges"], json::array());
}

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

TEST_F(ScriptSessionTest, RefusesLinesThatAreNotEventsAndChangesNothing) {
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
  ASSERT_EQ(answers.size(), std::size(lines) + 1);
  for (std::size_t i = 1; i < answers.size(); ++i) {
    EXPECT_TRUE(answers[i]["error"].is_string()) << lines[i - 1];
    EXPECT_EQ(answers[i]["login"], "") << lines[i - 1];
  }
  EXPECT_TRUE(changes_.empty());
}

TEST_F(ScriptSessionTest, FieldsAreOnlyEditableOnThePane) {
  const auto answers = run(R"({"do":"type","field":"login","text":"x"})"
                           "\n");
  EXPECT_EQ(answers[0]["error"], "the entry fields are not shown on this step");
}

TEST_F(ScriptSessionTest, NoticeHoldsTheInputUntilOk) {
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
  EXPECT_EQ(run("{\"do\":\"continue\"}\n{\"do\":\"info\"}\n").size(), 2u);
  EXPECT_EQ(alertsClosed_, 1) << "the input ended while the notice was up";
}

}  // namespace
}  // namespace host
