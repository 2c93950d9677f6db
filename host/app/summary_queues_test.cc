// The summary's account of the package's queues: learnt from printing on this computer each
// time a granted exit reaches the summary (when the print agent is started too), and said in the
// user's language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "host/app/installer.h"
#include "host/app/recording_workspace.h"
#include "host/app/summary_text.h"
#include "host/app/test_pane.h"
#include "host/app/translation.h"

namespace host {
namespace {

// Answers with whatever a test puts in its fields and counts the calls, which shows when the
// installer asks and when it leaves printing alone.
struct FakePrinting final : PrintingOnThisComputer {
  std::optional<std::vector<QueueStatus>> queueStates() override {
    ++statesAsked;
    return states;
  }
  std::string startPrintAgent() override {
    ++agentStarts;
    return agentRefusal;
  }
  // The installer logs this text after "print agent: not started: ".
  std::string agentRefusal;
  // No value means the states cannot be learnt; an empty vector means that there are no queues.
  // The summary and the log treat the two differently.
  std::optional<std::vector<QueueStatus>> states;
  int statesAsked = 0;
  int agentStarts = 0;
};

// Answers at once with 0, so no test waits for a user.
struct NoAlerts final : AlertPresenter {
  std::size_t runModal(const Alert&) override { return 0; }
};

// Members are built in the order declared and destroyed in reverse: the workspace, alerts and
// printing exist before the installer that is handed them, and outlive it.
struct InstallerWithPrinting {
  InstallerWithPrinting() : installer(workspace, alerts) {
    auto owned = std::make_unique<testing::TestPane>(installer);
    // The installer takes ownership of the pane below. This pointer is kept so that tests can
    // still steer it, and it must be read before the move empties `owned`, as must the reference
    // given to loadView.
    pane = owned.get();
    auto view = loadView(testing::kTestViewDescription, *owned);
    installer.attachPane(LoadedPlugin{"test", std::move(owned), std::move(view)});
    installer.setPrinting(&printing);
  }
  testing::RecordingWorkspace workspace;
  NoAlerts alerts;
  FakePrinting printing;
  Installer installer;
  testing::TestPane* pane = nullptr;
};

// Ends the summary when the login was stored or nothing is said of it, but not when the keychain
// was locked.
const char* kClosing = "Press Close to close the installer, or Go Back to change the account.";

// Walks introduction, pane and summary in both directions, and checks after each stretch that only
// a granted exit from the pane asks for the states and starts the agent.
TEST(SummaryQueues, EachArrivalAtTheSummaryLearnsTheStatesAndStartsTheAgent) {
  InstallerWithPrinting t;
  t.printing.states = std::vector<QueueStatus>{{"office-colour", QueueState::ready},
                                               {"office-bw", QueueState::serverUnreachable}};
  // The first Continue enters the pane and the second asks to leave it, which the pane now
  // refuses.
  t.pane->exitAnswer = false;
  ASSERT_TRUE(t.installer.pressContinue());
  ASSERT_TRUE(t.installer.pressContinue());  // refused: the pane stays
  EXPECT_EQ(t.installer.step(), InstallerStep::pane);
  EXPECT_EQ(t.printing.statesAsked, 0);
  EXPECT_EQ(t.printing.agentStarts, 0);
  EXPECT_FALSE(t.installer.queueStates());
  // Go Back leaves the pane for the introduction, not the summary.
  t.pane->exitAnswer = true;
  ASSERT_TRUE(t.installer.pressBack());
  EXPECT_EQ(t.printing.statesAsked, 0);

  // Go Back ended at the introduction, so two presses are needed again.
  ASSERT_TRUE(t.installer.pressContinue());
  ASSERT_TRUE(t.installer.pressContinue());
  EXPECT_EQ(t.installer.step(), InstallerStep::summary);
  EXPECT_EQ(t.printing.statesAsked, 1);
  EXPECT_EQ(t.printing.agentStarts, 1);
  // Queue paragraphs keep the order of the states and stand between the account line and the
  // closing line.
  EXPECT_EQ(t.installer.summaryParagraphs(),
            (std::vector<std::string>{
                "Your BRELM account was verified.", "Printer \"office-colour\": ready to print.",
                "Printer \"office-bw\": the print server cannot be reached now (printing starts "
                "when it can).",
                kClosing}));
  // Shown again, the summary does not ask again; back on the pane and granted again, it does.
  t.installer.summaryParagraphs();
  EXPECT_EQ(t.printing.statesAsked, 1);
  // Changes only the fake's answer for "office-bw"; the installer learns of it at the next granted
  // exit.
  t.printing.states->at(1).state = QueueState::ready;
  // One step back from the summary is the pane, so a single Continue returns.
  ASSERT_TRUE(t.installer.pressBack());
  ASSERT_TRUE(t.installer.pressContinue());
  EXPECT_EQ(t.printing.statesAsked, 2);
  EXPECT_EQ(t.printing.agentStarts, 2);
  // Paragraph 0 is the account and 1 is "office-colour", so 2 is "office-bw".
  EXPECT_EQ(t.installer.summaryParagraphs().at(2), "Printer \"office-bw\": ready to print.");
}

TEST(SummaryQueues, TheAdministratorsLogSaysWhatTheSummaryLearntAndAnAgentThatDidNotStart) {
  InstallerWithPrinting t;
  std::vector<std::string> lines;
  // The line arrives as a view, so a copy is kept for the checks made later.
  t.installer.setLog([&lines](std::string_view line) { lines.emplace_back(line); });
  // Makes one full round trip. Clearing first means that each search sees this visit's lines
  // alone, and the two steps back leave the installer at the introduction, where the next call's
  // two presses must start.
  const auto reachSummary = [&] {
    lines.clear();
    t.installer.pressContinue();
    t.installer.pressContinue();
    EXPECT_EQ(t.installer.step(), InstallerStep::summary);
    t.installer.pressBack();
    t.installer.pressBack();
  };
  // The log names the queues in one line, in the order given, with shorter wording than the
  // summary's and the UTF-8 name unchanged.
  t.printing.states = std::vector<QueueStatus>{{"office-colour", QueueState::ready},
                                               {"caf\xC3\xA9", QueueState::notSetUp},
                                               {"bw", QueueState::serverUnreachable}};
  reachSummary();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "summary: the queues: office-colour ready, caf\xC3\xA9 not set up, bw "
                      "print server unreachable"),
            lines.end());
  // An empty list is still an answer, logged as "none"; the missing value further down gets a line
  // of its own.
  t.printing.states = std::vector<QueueStatus>{};
  t.printing.agentRefusal = "/usr/bin/brelm-print-agent cannot be run: No such file or directory";
  reachSummary();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "summary: the queues: none"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "print agent: not started: /usr/bin/brelm-print-agent cannot be run: No "
                      "such file or directory"),
            lines.end());
  t.printing.states = std::nullopt;
  reachSummary();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "summary: the queues' states cannot be learnt on this computer"),
            lines.end());
}

// Calls the text functions directly, without an installer, so that each mix of login result and
// queue states can be given as plain arguments.
TEST(SummaryQueues, TheQueuesComeAfterWhatBecameOfTheLogin) {
  const std::vector<QueueStatus> one = {{"q", QueueState::notSetUp}};
  const std::string notSetUp =
      "Printer \"q\": not set up on this computer (ask your administrator).";
  // With a stored login there are four paragraphs: account, keychain, queue, closing.
  EXPECT_EQ(summaryParagraphs(CredentialWrite{CredentialWriteState::stored, "192.0.2.7"}, one),
            (std::vector<std::string>{
                "Your BRELM account was verified.",
                "Your login is stored in the keychain for the print server 192.0.2.7.", notSetUp,
                kClosing}));
  // With a locked keychain the queue's paragraph comes last, as no closing line follows it.
  const auto notStored =
      summaryParagraphs(CredentialWrite{CredentialWriteState::keychainLocked, "192.0.2.7"}, one);
  EXPECT_EQ(notStored.back(), notSetUp);
  // Unknown queues: nothing said of them; none at all: said so.
  EXPECT_EQ(summaryParagraphs(std::nullopt, std::nullopt),
            (std::vector<std::string>{"Your BRELM account was verified.", kClosing}));
  EXPECT_EQ(summaryParagraphs(std::nullopt, std::vector<QueueStatus>{}),
            (std::vector<std::string>{"Your BRELM account was verified.",
                                      "No print queue is set up by this package.", kClosing}));
  // A window keeps room for every state of the queues it knows.
  bool longestSeen = false;
  // The queue passed in is notSetUp, yet the unreachable wording must turn up: everySummary has to
  // go through the other states of a known queue, not just the present one.
  for (const auto& summary : everySummary("192.0.2.7", one)) {
    for (const auto& paragraph : summary) {
      longestSeen = longestSeen || paragraph.find("cannot be reached now") != std::string::npos;
    }
  }
  EXPECT_TRUE(longestSeen);
}

// Checks each state in three languages, then the sentence for a package without queues. The
// language is switched through the environment, which the whole process shares, so it is put back
// at the end.
TEST(SummaryQueues, SaidInTheUsersLanguage) {
  struct Case {
    const char* language;
    QueueState state;
    std::string said;
  };
  // The accented letter and the bracketed number must reach the text unchanged in each language.
  const std::string name = "caf\xC3\xA9 [2]";
  // Some literals are split after \xA9 because a hex escape takes in all the hex digits that
  // follow: joined to "e sur", it would read the "e" as part of the escape.
  const Case cases[] = {
      {"en", QueueState::ready, "Printer \"" + name + "\": ready to print."},
      {"fr", QueueState::ready,
       "Imprimante \xC2\xAB " + name + " \xC2\xBB : pr\xC3\xAAte \xC3\xA0 imprimer."},
      {"de", QueueState::ready,
       "Drucker \xE2\x80\x9E" + name + "\xE2\x80\x9C: bereit zum Drucken."},
      {"en", QueueState::notSetUp,
       "Printer \"" + name + "\": not set up on this computer (ask your administrator)."},
      {"fr", QueueState::notSetUp,
       "Imprimante \xC2\xAB " + name +
           " \xC2\xBB : non install\xC3\xA9"
           "e sur cet ordinateur (demandez \xC3\xA0 votre "
           "administrateur)."},
      {"de", QueueState::notSetUp,
       "Drucker \xE2\x80\x9E" + name +
           "\xE2\x80\x9C: auf diesem Computer nicht eingerichtet (fragen Sie Ihren "
           "Administrator)."},
      {"en", QueueState::serverUnreachable,
       "Printer \"" + name +
           "\": the print server cannot be reached now (printing starts when it can)."},
      {"fr", QueueState::serverUnreachable,
       "Imprimante \xC2\xAB " + name +
           " \xC2\xBB : le serveur d'impression est injoignable pour l'instant (l'impression "
           "commencera d\xC3\xA8s qu'il le sera)."},
      {"de", QueueState::serverUnreachable,
       "Drucker \xE2\x80\x9E" + name +
           "\xE2\x80\x9C: Der Druckserver ist gerade nicht erreichbar (das Drucken beginnt, "
           "sobald er es ist)."},
  };
  const char* saved = std::getenv("LANGUAGE");
  // Copied because the setenv calls below may invalidate the pointer that getenv returned.
  const std::string previous = saved ? saved : "";
  for (const auto& c : cases) {
    // The variable must be set before loadTranslations, which is called again for each case to
    // pick up the new language.
    setenv("LANGUAGE", c.language, 1);
    loadTranslations(BUILT_LOCALE_DIR);
    const auto paragraphs =
        summaryParagraphs(std::nullopt, std::vector<QueueStatus>{{name, c.state}});
    // Account, queue and closing line. ASSERT stops the test here on another count, before
    // paragraphs[1] is read.
    ASSERT_EQ(paragraphs.size(), 3u);
    EXPECT_EQ(paragraphs[1], c.said) << c.language;
  }
  for (const auto& [language, none] :
       {std::pair{"en", "No print queue is set up by this package."},
        std::pair{"fr",
                  "Aucune file d'impression n'est install\xC3\xA9"
                  "e par ce paquet."},
        std::pair{"de", "Dieses Paket richtet keine Druckwarteschlange ein."}}) {
    setenv("LANGUAGE", language, 1);
    loadTranslations(BUILT_LOCALE_DIR);
    // With an empty list, the sentence about no queues takes the place between the account and
    // closing lines.
    EXPECT_EQ(summaryParagraphs(std::nullopt, std::vector<QueueStatus>{}).at(1), none);
  }
  // Restoring the variable alone would leave the last language's texts loaded, hence the reload
  // after it.
  setenv("LANGUAGE", previous.c_str(), 1);
  loadTranslations(BUILT_LOCALE_DIR);
}

}  // namespace
}  // namespace host
