#include "pane/my_installer_pane.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "build_settings/build_settings.h"
#include "host/app/view_loader.h"
#include "testing/fakes/fake_http_transport.h"
#include "testing/fakes/fixed_clock.h"
#include "testing/fakes/recording_launcher.h"
#include "testing/fakes/recording_pane_host.h"
#include "testing/keychain_tool_arguments.h"
#include "verification/exchange.h"

namespace pane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// A transport that notes what the status line showed while the request was out.
class WatchingTransport final : public platform::HttpTransport {
 public:
  explicit WatchingTransport(std::optional<std::string> reply) : reply_(std::move(reply)) {}
  std::optional<std::string> send(const platform::HttpRequest& request) override {
    requests.push_back(request);
    // Read at this moment because the pane replaces the text as soon as it has the verdict;
    // afterwards the loading text could not be seen.
    if (status) statusDuringSend.push_back(status->stringValue());
    return reply_;
  }
  void prepare() override {
    ++prepared;
    if (status) statusDuringPrepare.push_back(status->stringValue());
  }
  void setReply(std::optional<std::string> reply) { reply_ = std::move(reply); }

  // Not owned: it must be set to null before the view is released, or the next request would read
  // a deleted control.
  host::TextField* status = nullptr;
  std::vector<platform::HttpRequest> requests;
  std::vector<std::string> statusDuringSend;
  int prepared = 0;
  std::vector<std::string> statusDuringPrepare;

 private:
  std::optional<std::string> reply_;
};

// The order of the members matters. The fakes come before the pane that refers to them, the pane
// before the view that connects to it, and the view before the references into its controls.
class PaneTest : public ::testing::Test {
 protected:
  PaneTest()
      : view_(host::loadViewFile(PANE_VIEW_DESCRIPTION, pane_)),
        login_(*view_.view->find<host::TextField>("login")),
        password_(*view_.view->find<host::TextField>("password")),
        status_(*view_.view->find<host::TextField>("status")),
        help_(*view_.view->find<host::TextField>("needHelp")) {
    transport_.status = &status_;
    // One log for the keychain runs and the status line, to see their order.
    status_.setDisplayObserver([this](const host::Control&) {
      // The observer is set after the view has loaded, so the events begin with the first change a
      // test causes.
      launcher_.events.push_back("status '" + status_.stringValue() + "'");
    });
  }

  // Edits as the user does, so the field's delegate hears of it and the login rule runs.
  void type(host::TextField& field, const std::string& text) { field.userReplaceText(text); }
  // Sets the texts from code without running the login rule, so a test can start from entries the
  // rule has not seen.
  void fill(const std::string& login, const std::string& password) {
    login_.setStringValue(login);
    password_.setStringValue(password);
  }

  fakes::RecordingPaneHost host_;
  // Grants by default; tests of a refusal or a failure set another reply.
  WatchingTransport transport_{R"({"access":true})"};
  fakes::FixedClock clock_;
  fakes::RecordingLauncher launcher_;
  MyInstallerPane pane_{host_, {transport_, clock_, launcher_}};
  host::LoadedView view_;
  host::TextField& login_;
  host::TextField& password_;
  host::TextField& status_;
  host::TextField& help_;
};

TEST_F(PaneTest, TheViewDescriptionConnectsEveryOutletAndTheDelegate) {
  EXPECT_EQ(pane_.brelmLogin().get(), &login_);
  EXPECT_EQ(pane_.brelmPassword().get(), &password_);
  EXPECT_EQ(pane_.testDebug().get(), &status_);
  EXPECT_EQ(pane_.needHelp().get(), &help_);
  // Both entry fields need the delegate, because a change in either one applies the login rule
  // again.
  EXPECT_EQ(login_.delegate(), &pane_);
  EXPECT_EQ(password_.delegate(), &pane_);
}

TEST_F(PaneTest, EnteringSetsContinueFromTheEntriesAlone) {
  struct Case {
    const char* login;
    const char* password;
    bool enabled;
  };
  // Blanks count as entries, and a login with an at sign is enough here, since entering does not
  // apply the login rule.
  const Case cases[] = {
      {"", "", false},  {"alice", "", false},      {"", "secret", false},
      {" ", " ", true}, {"alice", "secret", true}, {"a@b", "secret", true},
  };
  for (const auto& c : cases) {
    fill(c.login, c.password);
    status_.setStringValue("left by an earlier check");
    // The value -7 is no named direction; it shows that entering does not depend on which one it
    // is given.
    for (auto direction : {host::InstallerDirectionForward, host::InstallerDirectionBackward,
                           host::InstallerSectionDirection{-7}}) {
      pane_.didEnterPane(direction);
      EXPECT_EQ(host_.continueEnabled(), c.enabled) << c.login << "/" << c.password;
    }
    EXPECT_EQ(login_.stringValue(), c.login);
    EXPECT_EQ(password_.stringValue(), c.password);
    // Entering sets Continue without touching the status line, so the message of an earlier check
    // stays readable.
    EXPECT_EQ(status_.stringValue(), "left by an earlier check");
  }
  EXPECT_TRUE(transport_.requests.empty());
}

TEST_F(PaneTest, ExitCheckShowsLoadingThenSendsTheEntriesAsTyped) {
  fill("jean dupont", "mot de passe \xC3\xA9");
  pane_.didEnterPane(host::InstallerDirectionForward);
  // Counts the calls and not just the last value, so setting Continue again to the same value
  // would also be noticed.
  const auto enabledBefore = host_.nextEnabled.size();

  EXPECT_TRUE(pane_.shouldExitPane(host::InstallerDirectionForward));

  ASSERT_EQ(transport_.requests.size(), 1u);
  EXPECT_THAT(transport_.statusDuringSend, ElementsAre("Loading..."));
  EXPECT_EQ(transport_.requests[0].url, build_settings::authEndpointUrl);
  // The blanks and the accented letter must come through unchanged: the body has to equal one
  // built directly from the same two texts.
  EXPECT_EQ(transport_.requests[0].body,
            verification::bodyForLogin("jean dupont", "mot de passe \xC3\xA9"));
  EXPECT_EQ(status_.stringValue(), "");
  EXPECT_EQ(host_.nextEnabled.size(), enabledBefore) << "the exit check leaves Continue alone";
}

TEST_F(PaneTest, EveryVerdictButGrantedKeepsTheUserOnThePaneWithItsText) {
  struct Case {
    std::optional<std::string> reply;
    bool leaves;
    const char* status;
  };
  const Case cases[] = {
      {R"({"access":false})", true, ""},
      {R"({"message":"Invalid login or password"})", false,
       "BRELM error: Invalid login or password"},
      {R"({})", false, "Unexcepted error: Code 2"},
      {R"([{"access":true}])", false, "Unexcepted error: Code 3"},
      {"<html>", false, "Unexcepted error: Code 1"},
      {std::nullopt, false, "Unexcepted error: Code 1"},
  };
  for (const auto& c : cases) {
    transport_.setReply(c.reply);
    // Both directions give the same answer for a reply, so a refusal also holds back a user who
    // wants to go back.
    for (auto direction : {host::InstallerDirectionForward, host::InstallerDirectionBackward}) {
      EXPECT_EQ(pane_.shouldExitPane(direction), c.leaves) << c.reply.value_or("(failed)");
      EXPECT_EQ(status_.stringValue(), c.status);
    }
  }
}

// The administrator learns the verdict's kind, which the status line tells only by its code; the
// entries themselves never reach the log.
TEST_F(PaneTest, TellsTheLogEachVerdictsKindAndNeverTheEntries) {
  struct Case {
    std::optional<std::string> reply;
    const char* line;
  };
  const Case cases[] = {
      {R"({"access":false})", "verdict: granted"},
      {R"({"message":"Invalid login or password"})", "verdict: refused by the service"},
      {R"({})", R"(verdict: Code 2 (a JSON object with neither "access" nor "message"))"},
      {R"([{"access":true}])", "verdict: Code 3 (JSON whose top level is not an object)"},
      {"<html>", "verdict: Code 1 (no reply, or a reply that is not JSON)"},
      {std::nullopt, "verdict: Code 1 (no reply, or a reply that is not JSON)"},
  };
  fill("jean dupont", "mot de passe \xC3\xA9");
  for (const auto& c : cases) {
    // Emptied for each case, so that the exact match below sees the lines of one exit check alone.
    host_.logged.clear();
    transport_.setReply(c.reply);
    pane_.shouldExitPane(host::InstallerDirectionForward);
    // ElementsAre demands this one line and no other, so an extra line with the login or the
    // password would fail the test.
    EXPECT_THAT(host_.logged, ElementsAre(c.line)) << c.reply.value_or("(failed)");
  }
}

TEST_F(PaneTest, EachAttemptIsAWholeNewCheckEvenWithEmptyEntries) {
  transport_.setReply(R"({"message":"no"})");
  EXPECT_FALSE(pane_.shouldExitPane(host::InstallerDirectionForward));
  EXPECT_FALSE(pane_.shouldExitPane(host::InstallerDirectionForward));
  // Two requests show that a refusal is not remembered, and that empty entries do not stop the
  // check: emptiness governs the Continue button, not shouldExitPane.
  ASSERT_EQ(transport_.requests.size(), 2u);
  EXPECT_EQ(transport_.requests[1].body.size(), 44u);
  EXPECT_THAT(transport_.statusDuringSend, ElementsAre("Loading...", "Loading..."));
}

TEST_F(PaneTest, LoginRuleRefusesAnyLoginHoldingAnAtSign) {
  struct Case {
    const char* login;
    const char* password;
    const char* status;
    bool enabled;
  };
  // The full-width sign's literal is split because a hex escape takes in all hex digits that
  // follow it, and the "e" of "example" is one. Its three bytes do not include the plain at sign,
  // so the pane's search passes over it.
  const Case cases[] = {
      {"@alice", "pw", "BRELM Login can't be an email.", false},
      {"alice@", "pw", "BRELM Login can't be an email.", false},
      {"a@b@c", "pw", "BRELM Login can't be an email.", false},
      {"@", "pw", "BRELM Login can't be an email.", false},
      {"alice\xEF\xBC\xA0"
       "example.org",
       "pw", "", true},  // a full-width at sign is not one
      {"alice", "p@ss", "", true},
      {"alice", "", "", false},
      {"", "pw", "", false},
  };
  for (const auto& c : cases) {
    status_.setStringValue("BRELM error: left by a refused check");
    // Set from code, so that the one change the rule answers to is the typing in the login field
    // below.
    password_.setStringValue(c.password);
    type(login_, c.login);
    EXPECT_EQ(status_.stringValue(), c.status) << c.login;
    EXPECT_EQ(host_.continueEnabled(), c.enabled) << c.login;
    // A change in the other field applies the rule to the login again.
    status_.setStringValue("BRELM error: left by a refused check");
    // The added letter makes the password non-empty in each case, so the expected state of
    // Continue now depends on the login alone. The case with an empty password goes from off to on
    // here.
    type(password_, std::string(c.password) + "x");
    EXPECT_EQ(status_.stringValue(), c.status) << c.login;
    EXPECT_EQ(host_.continueEnabled(),
              std::string(c.login).find('@') == std::string::npos && *c.login != '\0')
        << c.login;
  }
  EXPECT_TRUE(transport_.requests.empty());
}

TEST_F(PaneTest, ReenteringWithAnEmailLoginEnablesContinueUntilTheNextChange) {
  password_.setStringValue("pw");
  type(login_, "a@b");
  EXPECT_FALSE(host_.continueEnabled());
  // The same entries that were just turned down enable Continue again, as entering looks only at
  // whether they are empty. The message stays, since entering does not write to the status line.
  pane_.didEnterPane(host::InstallerDirectionBackward);
  EXPECT_TRUE(host_.continueEnabled());
  EXPECT_EQ(status_.stringValue(), "BRELM Login can't be an email.");
  // The login is untouched, yet the edit in the password field applies the rule to it and turns
  // Continue off.
  type(password_, "pw2");
  EXPECT_FALSE(host_.continueEnabled());
}

// Entering: the help label takes clicks first, then the removal starts, and Continue is set last
// (from the entries), on each entering; the second removal waits for the first.
TEST_F(PaneTest, EnteringGivesTheLabelItsRecognizerThenStartsTheRemovalThenSetsContinue) {
  // The host writes into the launcher's list too, so that "continue on" and "start 1" can be
  // compared in order.
  host_.events = &launcher_.events;
  // Runs just before a start, so the count shows whether the recognizer was already attached when
  // the removal began.
  launcher_.beforeStart = [this] {
    launcher_.events.push_back("recognizers " + std::to_string(help_.gestureRecognizerCount()));
  };
  fill("alice", "pw");
  pane_.didEnterPane(host::InstallerDirectionForward);
  fill("alice", "");
  pane_.didEnterPane(host::InstallerDirectionBackward);
  // The first entering sets Continue without waiting for its removal. The wait for run 1 comes in
  // the second entering, after its recognizer is attached and before run 2 starts.
  EXPECT_THAT(launcher_.events, ElementsAre("recognizers 1", "start 1", "continue on", "wait 1",
                                            "recognizers 2", "start 2", "continue off"));
}

TEST_F(PaneTest, HelpLabelOpensThePageOnceAClickHoweverOftenThePaneWasEntered) {
  help_.click();
  EXPECT_TRUE(host_.opened.empty()) << "no handler before the first entering";
  // The direction alternates between 0 and 1, which makes no difference to the recognizers.
  for (int i = 0; i < 4; ++i) pane_.didEnterPane(i % 2);
  EXPECT_EQ(help_.gestureRecognizerCount(), 4u);
  help_.click();
  // Four recognizers are attached by now, yet one click opens one page.
  EXPECT_THAT(host_.opened, ElementsAre(std::string(build_settings::helpPageUrl)));
  help_.click();
  EXPECT_EQ(host_.opened.size(), 2u);
}

TEST_F(PaneTest, TellsTheLogTheHelpPagesOpeningAndItsResult) {
  pane_.didEnterPane(host::InstallerDirectionForward);
  const std::string opening = "help page: opening " + std::string(build_settings::helpPageUrl);
  help_.click();
  // The second click fails to open the page, so the two logged results differ after the same
  // opening line.
  host_.openSucceeds = false;
  help_.click();
  EXPECT_THAT(host_.logged,
              ElementsAre(opening, "help page: handed to the browser", opening,
                          "help page: not opened: nothing on this computer could open it"));
}

TEST_F(PaneTest, InfoButtonShowsTheNoticeAndLeavesEverythingAsItWas) {
  fill("alice", "pw");
  pane_.didEnterPane(host::InstallerDirectionForward);
  status_.setStringValue("BRELM Login can't be an email.");
  // Taken after entering, which sets Continue itself, so the comparison at the end covers the
  // clicks alone.
  const auto calls = host_.nextEnabled.size();
  // Clicks the real button, so the test also covers the action name in the view description and
  // its lookup in the pane.
  for (int i = 0; i < 2; ++i) view_.view->find<host::Button>("info")->performClick();
  ASSERT_EQ(host_.alerts.size(), 2u);
  EXPECT_EQ(host_.alerts[1].messageText, "Security informations");
  EXPECT_EQ(host_.alerts[1].informativeText,
            "Your credentials are securely stored in Keychain.app");
  EXPECT_THAT(host_.alerts[1].buttons, ElementsAre("Ok"));
  EXPECT_EQ(status_.stringValue(), "BRELM Login can't be an email.");
  EXPECT_EQ(login_.stringValue(), "alice");
  EXPECT_EQ(host_.nextEnabled.size(), calls);
}

TEST_F(PaneTest, OutletsDoNotKeepControlsAliveAndMissingOnesAreHarmless) {
  // The transport's pointer leads into the view and has to go first, because the exit check below
  // sends a request.
  transport_.status = nullptr;
  // From here on login_, password_, status_ and help_ refer to deleted controls, so the rest of
  // the test goes through the pane.
  view_.view.reset();
  EXPECT_EQ(pane_.brelmLogin(), nullptr);
  EXPECT_EQ(pane_.testDebug(), nullptr);
  pane_.didEnterPane(host::InstallerDirectionForward);
  EXPECT_FALSE(host_.continueEnabled());
  // Released fields read as empty texts, and the request is still sent; the scripted reply then
  // grants it.
  EXPECT_TRUE(pane_.shouldExitPane(host::InstallerDirectionForward));
  EXPECT_EQ(transport_.requests.size(), 1u);
}

}  // namespace
}  // namespace pane

namespace pane {
namespace {

// No login is among these arguments, so the removal is the same whatever was typed or stored
// before.
const std::vector<std::string> kRemoval = {"delete-internet-password", "-l", "WENDIXPRINTER"};

// The arguments hold the login and the server's address but not the password, which reaches the
// tool through its standard input.
std::vector<std::string> writeFor(const std::string& login) {
  return testing_support::printServerWriteArguments(
      login, std::string(build_settings::printServerAddress));
}

TEST_F(PaneTest, EachEnteringStartsTheRemovalOfTheStoredItem) {
  for (auto direction : {host::InstallerDirectionForward, host::InstallerDirectionBackward}) {
    pane_.didEnterPane(direction);
  }
  ASSERT_EQ(launcher_.runs.size(), 2u);
  for (const auto& run : launcher_.runs) {
    EXPECT_EQ(run.path, build_settings::keychainToolPath);
    EXPECT_EQ(run.arguments, kRemoval);
    // The removal needs no secret, so it gets no standard input at all, which is different from an
    // empty one.
    EXPECT_EQ(run.standardInput, std::nullopt);
  }
}

TEST_F(PaneTest, GrantedExitStartsTheWriteBeforeClearingTheStatusLine) {
  // Quotes, a blank, something that looks like an option and an accented letter: the login must
  // reach the tool as one value.
  fill("o'brien \"-q\" jos\xC3\xA9", "pass word");
  pane_.didEnterPane(host::InstallerDirectionForward);
  // Leaves backward on purpose: a grant stores the pair in that direction too.
  EXPECT_TRUE(pane_.shouldExitPane(host::InstallerDirectionBackward));

  ASSERT_EQ(launcher_.runs.size(), 2u);
  EXPECT_EQ(launcher_.runs[1].arguments, writeFor("o'brien \"-q\" jos\xC3\xA9"));
  EXPECT_EQ(launcher_.runs[1].standardInput, "pass word\n");
  // "wait 1" stands before "start 2": the removal must have ended before the write starts, or it
  // could delete the item just written. The status line is cleared after the start.
  EXPECT_THAT(launcher_.events,
              ElementsAre("start 1", "status 'Loading...'", "wait 1", "start 2", "status ''"));
}

// The host's idle turns take an ended run away, so that it does not linger until the next one.
TEST_F(PaneTest, WhileTheHostIsIdleAnEndedKeychainRunIsReapedAndNotWaitedForAgain) {
  // No run has been started yet, so this turn leaves no event.
  pane_.hostIsIdle();
  fill("alice", "wonderland");
  pane_.didEnterPane(host::InstallerDirectionForward);
  // Reaps the removal, which is why no "wait 1" appears below before the write starts.
  pane_.hostIsIdle();
  EXPECT_TRUE(pane_.shouldExitPane(host::InstallerDirectionForward));
  pane_.hostIsIdle();

  // "look" is the check of an idle turn, which does not wait; run 2 gets its own after the exit.
  EXPECT_THAT(launcher_.events, ElementsAre("start 1", "look 1", "status 'Loading...'", "start 2",
                                            "status ''", "look 2"));
}

// The host hears of the write as it starts, before the answer, and of its end once the host is
// idle and the run has ended: each exit status of the keychain tool as one state, with the
// print server's address.
TEST_F(PaneTest, TheHostIsToldTheWriteStartedAndHowItEnded) {
  using host::CredentialWriteState;
  struct Case {
    int status;
    CredentialWriteState state;
  };
  // The statuses 12 and 1 both become refused; the other four have a state of their own.
  const Case cases[] = {
      {0, CredentialWriteState::stored},          {10, CredentialWriteState::keychainUnreachable},
      {11, CredentialWriteState::keychainLocked}, {12, CredentialWriteState::refused},
      {1, CredentialWriteState::refused},         {13, CredentialWriteState::timedOut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // New fakes for each case, since writes, log lines and run numbers would otherwise add up
    // across cases.
    fakes::RecordingPaneHost host;
    fakes::RecordingLauncher launcher;
    // In order of starting: the removal ends with 0, then the write with the status under test.
    launcher.exitStatuses = {0, c.status};
    {
      // The inner scope deletes the pane before the final checks, so a second report of the same
      // end during deletion would be counted too.
      MyInstallerPane pane(host, {transport_, clock_, launcher});
      const auto view = host::loadViewFile(PANE_VIEW_DESCRIPTION, pane);
      view.view->find<host::TextField>("login")->setStringValue("alice");
      view.view->find<host::TextField>("password")->setStringValue("wonderland");
      pane.didEnterPane(host::InstallerDirectionForward);
      // Reaps the removal, so the exit check has nothing to wait for.
      pane.hostIsIdle();
      ASSERT_TRUE(pane.shouldExitPane(host::InstallerDirectionForward));
      // The write has started but has not been reaped, so the host knows of its start alone.
      ASSERT_EQ(host.writes.size(), 1u);
      EXPECT_EQ(host.writes[0].state, CredentialWriteState::running);
      EXPECT_EQ(host.writes[0].serverAddress, build_settings::printServerAddress);
      pane.hostIsIdle();
    }
    ASSERT_EQ(host.writes.size(), 2u);
    EXPECT_EQ(host.writes[1].state, c.state);
    EXPECT_EQ(host.writes[1].serverAddress, build_settings::printServerAddress);
    // One line for each run beside the verdict's, none with the password.
    EXPECT_EQ(
        std::count_if(host.logged.begin(), host.logged.end(),
                      [](const std::string& line) { return line.starts_with("keychain-tool "); }),
        2);
    for (const auto& line : host.logged) EXPECT_THAT(line, Not(HasSubstr("wonderland")));
  }
}

TEST_F(PaneTest, AToolThatCannotStartIsAWriteThatDidNotStart) {
  fill("alice", "wonderland");
  pane_.didEnterPane(host::InstallerDirectionForward);
  // Changed after entering, so the removal started normally and the write is the run that fails to
  // start.
  launcher_.behaviour = fakes::RecordingLauncher::Behaviour::cannotStart;
  EXPECT_TRUE(pane_.shouldExitPane(host::InstallerDirectionForward));

  // Both reports arrive before shouldExitPane returns. With no process there is nothing to reap,
  // so no idle turn is needed.
  ASSERT_EQ(host_.writes.size(), 2u);
  EXPECT_EQ(host_.writes[0].state, host::CredentialWriteState::running);
  EXPECT_EQ(host_.writes[1].state, host::CredentialWriteState::toolDidNotStart);
  EXPECT_EQ(status_.stringValue(), "");
}

// While a granted exit waits for the removal before its write, the host keeps drawing; a quit
// noted meanwhile does not cut the keychain's order short, nor change the answer.
TEST_F(PaneTest, TheGrantedExitsWaitForTheRemovalCallsTheHostAndGoesOnRegardless) {
  fill("alice", "wonderland");
  pane_.didEnterPane(host::InstallerDirectionForward);
  // Run 1, the removal, does not end by itself, so the exit has to wait for it up to the time
  // limit.
  launcher_.hungRuns = {1};
  // The host's answer asks for the wait to stop; the rest of the test shows that it has no effect.
  host_.whileBlockedAnswer = false;
  EXPECT_TRUE(pane_.shouldExitPane(host::InstallerDirectionForward));

  EXPECT_GT(host_.whileBlockedCalls, 0);
  EXPECT_EQ(launcher_.waitedFor[1], std::chrono::seconds(15));
  // The removal that ran out of time is tried once more, so the write still comes after a removal
  // that has ended.
  ASSERT_EQ(launcher_.runs.size(), 3u) << "the removal, once more, then the write";
  EXPECT_EQ(launcher_.runs[1].arguments, kRemoval);
  EXPECT_EQ(launcher_.runs[2].arguments, writeFor("alice"));
}

// Go Back with an empty password is checked like any exit; granted, the empty password is
// stored, handed over as the line feed alone.
TEST_F(PaneTest, AGrantedEmptyPasswordIsWritten) {
  fill("alice", "");
  pane_.didEnterPane(host::InstallerDirectionBackward);
  EXPECT_TRUE(pane_.shouldExitPane(host::InstallerDirectionBackward));

  ASSERT_EQ(launcher_.runs.size(), 2u);
  EXPECT_EQ(launcher_.runs[1].arguments, writeFor("alice"));
  EXPECT_EQ(launcher_.runs[1].standardInput, "\n");
}

// The windows leave time between their frames to load the transport before the first exit check,
// from their start; the automation mode keeps its start light and loads it on its first idle turn
// once the pane is shown, so that its first exit check does not wait for the load either.
TEST_F(PaneTest, TheTransportIsPreparedOnIdleTurnsOnceThePaneIsShownOrFromTheWindowsStart) {
  fill("alice", "wonderland");
  pane_.hostIsIdle();
  EXPECT_EQ(transport_.prepared, 0) << "the automation mode's start, before the pane";
  pane_.didEnterPane(host::InstallerDirectionForward);
  EXPECT_EQ(transport_.prepared, 0) << "entering answers at once";
  pane_.hostIsIdle();
  pane_.hostIsIdle();
  EXPECT_EQ(transport_.prepared, 2) << "each idle turn asks; the transport loads only once";
  EXPECT_THAT(transport_.statusDuringPrepare, ElementsAre("", "")) << "nothing shown meanwhile";
  EXPECT_THAT(transport_.requests, IsEmpty()) << "preparing sends nothing";
  EXPECT_TRUE(pane_.shouldExitPane(host::InstallerDirectionForward));
  EXPECT_EQ(transport_.requests.size(), 1u);

  WatchingTransport windowsTransport(R"({"access":true})");
  fakes::RecordingPaneHost windows;
  windows.prepares = true;
  MyInstallerPane windowsPane(windows, {windowsTransport, clock_, launcher_});
  windowsPane.hostIsIdle();
  EXPECT_EQ(windowsTransport.prepared, 1) << "a window prepares before the pane is shown";
}

// The removal starts on entering, before there is a verdict, so a refusal still leaves that one
// run.
TEST_F(PaneTest, RefusedExitWritesNothing) {
  transport_.setReply(R"({"message":"Invalid login or password"})");
  fill("alice", "wrong");
  pane_.didEnterPane(host::InstallerDirectionForward);
  EXPECT_FALSE(pane_.shouldExitPane(host::InstallerDirectionForward));
  EXPECT_EQ(launcher_.runs.size(), 1u) << "only the removal";
}

TEST_F(PaneTest, AKeychainToolThatCannotRunChangesNothingTheUserSees) {
  using Behaviour = fakes::RecordingLauncher::Behaviour;
  // The launcher can fail by reporting it or by throwing; neither may keep the user on the pane or
  // escape to the host.
  for (auto behaviour : {Behaviour::cannotStart, Behaviour::throws}) {
    launcher_.behaviour = behaviour;
    fill("alice", "wonderland");
    // Clears the text left by the round before, so that an empty status line at the end belongs to
    // this one.
    status_.setStringValue("");
    pane_.didEnterPane(host::InstallerDirectionForward);
    EXPECT_TRUE(host_.continueEnabled());
    EXPECT_TRUE(pane_.shouldExitPane(host::InstallerDirectionForward));
    EXPECT_EQ(status_.stringValue(), "");
  }
  EXPECT_THAT(host_.alerts, IsEmpty());
}

}  // namespace
}  // namespace pane
