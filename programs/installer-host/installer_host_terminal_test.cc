// installer-host's window as a person meets it: the real program in a terminal (tmux) with the
// tests' copy of the bundle, keys typed into it and the screen read back, against
// brelm-dev-service on that copy's endpoint.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "build_settings/build_settings.h"
#include "host/app/key_table.h"
#include "programs/installer-host/held_relay.h"
#include "programs/installer-host/tmux_session.h"
#include "testing/child_process.h"
#include "testing/dev_service.h"
#include "testing/private_keychain.h"
#include "testing/process_children.h"
#include "testing/temporary_folder.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::DevService;
using testing_support::endpointPort;
using testing_support::HeldRelay;
using testing_support::PrivateKeychain;
using testing_support::TmuxSession;

constexpr const char* kRefused = "BRELM error: Invalid login or password";
constexpr const char* kIntroductionText = "Welcome. This installer sets up printing";
constexpr const char* kSummaryText = "Your BRELM account was verified.";
constexpr const char* kEmailRefused = "BRELM Login can't be an email.";

std::unique_ptr<TmuxSession> openWindow(TmuxSession::Options options = {}) {
  return std::make_unique<TmuxSession>(
      std::vector<std::string>{INSTALLER_HOST_PROGRAM, "--terminal", "--plugin", PANE_BUNDLE},
      options);
}

// The window on a keychain of the test's own, so that a granted attempt stores its login.
TmuxSession::Options onKeychain(const PrivateKeychain& keychain) {
  TmuxSession::Options options;
  options.environment = {"DBUS_SESSION_BUS_ADDRESS=" + keychain.busAddress()};
  return options;
}

// `text` matched as it is.
std::string literally(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// FINAL CUT draws the hotkey of a button underlined while the button is enabled, and not at all
// when it is disabled: what a person sees as a live or a greyed-out button. The hotkey is the
// letter after "&" in `title`, or its first.
bool buttonLooksEnabled(const std::string& styledScreen, std::string title) {
  auto mark = title.find('&');
  if (mark == std::string::npos) {
    title.insert(0, 1, '&');
    mark = 0;
  }
  const std::string sgr = R"((?:\x1b\[[0-9;]*m)*)";
  const std::regex pattern(literally(title.substr(0, mark)) + sgr + "\x1b\\[4m" + sgr +
                           literally(title.substr(mark + 1, 1)) + sgr +
                           literally(title.substr(mark + 2)));
  return std::regex_search(styledScreen, pattern);
}

// Whether the styled screen shows `text` in the error colour (red, SGR 31).
bool shownInRed(const std::string& styledScreen, const std::string& text) {
  const std::string sgr = R"((?:\x1b\[[0-9;]*m)*)";
  const std::regex pattern(R"(\x1b\[(?:[0-9]+;)*31(?:;[0-9]+)*m)" + sgr + literally(text));
  return std::regex_search(styledScreen, pattern);
}

// Whether `holds` comes true within the wait, asked again every 20 ms: for what the window shows a
// moment after the keys that cause it, later still on a loaded machine.
bool eventually(const std::function<bool()>& holds, std::chrono::milliseconds wait = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Waits until the button looks as `enabled` says: the toolkit may draw it a moment after the
// entry whose edit changed it. Only for a look that differs from the one before the action.
bool buttonTurns(TmuxSession& window, const std::string& title, bool enabled) {
  return eventually([&] { return buttonLooksEnabled(window.styledScreen(), title) == enabled; });
}

// Continue on the introduction, then a login and a password, each field on its own.
void enterAccount(TmuxSession& window, const std::string& login, const std::string& password) {
  window.press({"Enter"});
  ASSERT_TRUE(window.waitFor("BRELM login:")) << window.screen();
  window.type(login);
  window.press({"Tab"});
  window.type(password);
}

TEST(InstallerHostTerminal, ShowsTheTitleAndTheStepsWithTheCurrentOneMarked) {
  auto window = openWindow();
  ASSERT_TRUE(window->waitFor(kIntroductionText)) << window->screen();
  ASSERT_TRUE(buttonTurns(*window, "Continue", true)) << window->styledScreen();
  const auto screen = window->screen();
  EXPECT_NE(screen.find("BRELM Printers Installer"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\u25BA Introduction"), std::string::npos) << screen;
  EXPECT_NE(screen.find("  BRELM Account"), std::string::npos) << screen;
  EXPECT_NE(screen.find("  Summary"), std::string::npos) << screen;
  const auto styled = window->styledScreen();
  EXPECT_TRUE(buttonLooksEnabled(styled, "Continue")) << styled;
  EXPECT_FALSE(buttonLooksEnabled(styled, "Go Back")) << "nothing comes before the introduction";

  window->press({"Enter"});
  ASSERT_TRUE(window->waitFor("\u25BA BRELM Account")) << window->screen();
  EXPECT_NE(window->screen().find("\u2713 Introduction"), std::string::npos) << "done";
  EXPECT_TRUE(window->waitFor("Need help? Open the printers help page"));
  EXPECT_TRUE(buttonTurns(*window, "Go Back", true));
}

TEST(InstallerHostTerminal, TypingALoginAndAPasswordEnablesContinue) {
  auto window = openWindow();
  ASSERT_TRUE(window->waitFor(kIntroductionText));
  window->press({"Enter"});
  ASSERT_TRUE(window->waitFor("BRELM login:"));
  EXPECT_TRUE(buttonTurns(*window, "Continue", false)) << "nothing typed yet";
  window->type("alice");
  ASSERT_TRUE(window->waitFor("alice")) << window->screen();
  EXPECT_FALSE(buttonLooksEnabled(window->styledScreen(), "Continue")) << "no password yet";
  window->press({"Tab"});
  window->type("x");
  EXPECT_TRUE(buttonTurns(*window, "Continue", true));
  EXPECT_NE(window->screen().find("\u2022"), std::string::npos) << "the password shows masked";
  EXPECT_EQ(window->screen().find("alicex"), std::string::npos);
  window->press({"BSpace"});
  EXPECT_TRUE(buttonTurns(*window, "Continue", false)) << "each deletion counts";
}

TEST(InstallerHostTerminal, TheLoginRuleFollowsEachKeystroke) {
  auto window = openWindow();
  ASSERT_TRUE(window->waitFor(kIntroductionText));
  enterAccount(*window, "jean", "secret");
  ASSERT_TRUE(buttonTurns(*window, "Continue", true));
  window->press({"BTab"});
  window->type("@");
  EXPECT_TRUE(window->waitFor(kEmailRefused));
  EXPECT_TRUE(buttonTurns(*window, "Continue", false));
  window->press({"BSpace"});
  EXPECT_TRUE(window->waitForAbsence(kEmailRefused));
  EXPECT_TRUE(buttonTurns(*window, "Continue", true));
}

TEST(InstallerHostTerminal, ARefusedAttemptShowsLoadingFirstAndStaysOnThePane) {
  DevService service(0);
  ASSERT_TRUE(service.listening()) << service.failure();
  HeldRelay relay(endpointPort(), service.port());
  auto window = openWindow();
  ASSERT_TRUE(window->waitFor(kIntroductionText));
  enterAccount(*window, "alice", "wrong");
  // Alt-C, Continue's hotkey, and right behind it Go Back's: read together, the second waits in
  // the program while the exchange runs. Neither it nor what is typed meanwhile may act later.
  window->pressTogether({"M-c", "g"});
  ASSERT_TRUE(window->waitFor("Loading...")) << "the status line must show before the exchange";
  window->typeAhead("gc");
  ASSERT_TRUE(window->waitUntilRead()) << "typed while the exchange runs";
  relay.release();
  ASSERT_TRUE(window->waitFor(kRefused)) << window->screen();
  std::this_thread::sleep_for(1s);
  const auto screen = window->screen();
  EXPECT_NE(screen.find(kRefused), std::string::npos) << screen;
  EXPECT_NE(screen.find("\u25BA BRELM Account"), std::string::npos) << screen;
  EXPECT_EQ(relay.connectionsAccepted(), 1) << "keys typed during the exchange pressed a button";
}

// The text of the entry on the row of `caption`, from the entry's column on (the frame's x of 17).
std::string entryBeside(TmuxSession& window, const std::string& caption) {
  const auto screen = window.screen();
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.find(caption);
    if (at == std::string::npos) continue;
    auto entry = line.size() > at + 17 ? line.substr(at + 17) : std::string();
    while (!entry.empty() && entry.back() == ' ') entry.pop_back();
    while (!entry.empty() && entry.front() == ' ') entry.erase(0, 1);
    return entry;
  }
  return "(no " + caption + ")";
}

std::string bullets(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "\u2022";
  return text;
}

// A refusal on the status line has its mark and the error colour, and the password takes the
// next keys whichever key pressed Continue (its letter would leave the focus on the button, which
// types nothing).
TEST(InstallerHostTerminal, ARefusalIsMarkedAndThePasswordTakesTheNextKeys) {
  DevService service(endpointPort());
  ASSERT_TRUE(service.listening()) << service.failure();
  for (const char* key : {"M-c", "Enter"}) {
    SCOPED_TRACE(key);
    auto window = openWindow();
    ASSERT_TRUE(window->waitFor(kIntroductionText));
    enterAccount(*window, "alice", "wrong");
    window->press({"BTab"});  // the focus in the login, so that Enter has Continue to press
    window->press({key});
    ASSERT_TRUE(window->waitFor(std::string("\u2717 ") + kRefused)) << window->screen();
    EXPECT_TRUE(shownInRed(window->styledScreen(), std::string("\u2717 ") + kRefused))
        << window->styledScreen();
    window->type("!");
    EXPECT_TRUE(window->waitFor(bullets(6))) << window->screen();
    EXPECT_TRUE(window->waitForAbsence("\u2717")) << "an edit clears the line";
    EXPECT_EQ(entryBeside(*window, "BRELM login:"), "alice");
  }
}

TEST(InstallerHostTerminal, ASignalDuringTheExchangeStillRestoresTheTerminal) {
  DevService service(0);
  ASSERT_TRUE(service.listening()) << service.failure();
  HeldRelay relay(endpointPort(), service.port());  // never released: the exchange hangs
  auto window = openWindow();
  ASSERT_TRUE(window->waitFor(kIntroductionText));
  enterAccount(*window, "alice", "wrong");
  window->press({"Enter"});
  ASSERT_TRUE(window->waitFor("Loading..."));
  const auto pid = window->programPid();
  ASSERT_TRUE(pid.has_value());
  kill(*pid, SIGTERM);
  ASSERT_EQ(window->exitStatus(), "143");
  EXPECT_EQ(window->settingsAfter(), window->settingsBefore());
  EXPECT_EQ(window->paneFormat("#{alternate_on}#{cursor_flag}#{mouse_any_flag}"), "010");
}

TEST(InstallerHostTerminal, WhileASilentServerHoldsTheExchangeTheWindowRedrawsAndCtrlQQuits) {
  DevService service(0);
  ASSERT_TRUE(service.listening()) << service.failure();
  HeldRelay relay(endpointPort(), service.port());  // never released: the server stays silent
  auto window = openWindow();
  ASSERT_TRUE(window->waitFor(kIntroductionText));
  enterAccount(*window, "alice", "wrong");
  window->press({"Enter"});
  ASSERT_TRUE(window->waitFor("Loading..."));
  window->resize(70, 24);
  EXPECT_TRUE(window->waitFor("Enlarge it", 10s)) << window->screen();
  window->resize(100, 30);
  EXPECT_TRUE(window->waitFor("Loading...", 10s)) << window->screen();
  window->typeAhead("\x11");
  std::optional<std::string> status;
  for (int i = 0; i < 200 && !status; ++i) {
    EXPECT_EQ(window->screen().find("Unexcepted error"), std::string::npos) << "no verdict came";
    status = window->exitStatus(20ms);
  }
  EXPECT_EQ(status, "1") << window->screen();
  EXPECT_EQ(window->settingsAfter(), window->settingsBefore());
}

TEST(InstallerHostTerminal, AnEditThatLeavesTheTextAsItWasClearsTheVerdict) {
  DevService service(endpointPort());
  ASSERT_TRUE(service.listening()) << service.failure();
  auto window = openWindow();
  ASSERT_TRUE(window->waitFor(kIntroductionText));
  enterAccount(*window, "alice", "wrong");
  window->press({"Enter"});
  ASSERT_TRUE(window->waitFor(kRefused)) << window->screen();
  // Over the password's first character, in overwrite mode, the same character again.
  window->press({"Home", "IC"});
  window->type("w");
  EXPECT_TRUE(window->waitForAbsence(kRefused)) << "the edit is a change: " << window->screen();
}

TEST(InstallerHostTerminal, AGrantedAttemptMovesToTheSummaryWhereEnterCloses) {
  if (!PrivateKeychain::available()) GTEST_SKIP() << "gnome-keyring-daemon is not installed";
  const PrivateKeychain keychain;
  DevService service(endpointPort());
  ASSERT_TRUE(service.listening()) << service.failure();
  auto window = openWindow(onKeychain(keychain));
  ASSERT_TRUE(window->waitFor(kIntroductionText));
  enterAccount(*window, "alice", "wrong");
  window->press({"Enter"});
  ASSERT_TRUE(window->waitFor(kRefused)) << window->screen();
  for (int i = 0; i < 5; ++i) window->press({"BSpace"});
  EXPECT_TRUE(window->waitForAbsence(kRefused)) << "the next edit clears the verdict";
  window->type("wonderland");
  window->press({"Enter"});
  ASSERT_TRUE(window->waitFor("\u25BA Summary")) << window->screen();
  EXPECT_TRUE(window->waitFor(kSummaryText));
  auto screen = window->screen();
  EXPECT_EQ(screen.find("complete"), std::string::npos) << "only what is known: " << screen;
  EXPECT_EQ(screen.find("Continue"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Close"), std::string::npos) << screen;

  window->press({"BTab", "Enter"});  // from Close to Go Back
  ASSERT_TRUE(window->waitFor("\u25BA BRELM Account")) << window->screen();
  EXPECT_NE(window->screen().find("alice"), std::string::npos) << "the entries stay";
  EXPECT_TRUE(buttonTurns(*window, "Continue", true));
  window->press({"Enter"});
  ASSERT_TRUE(window->waitFor("\u25BA Summary")) << window->screen();
  EXPECT_TRUE(window->waitFor("Your login is stored in the keychain")) << window->screen();
  window->press({"Enter"});  // the focus is on Close
  EXPECT_EQ(window->exitStatus(), "0") << window->screen();
}

// In German Close is wider than Continue: on the summary it stands in Continue's place, whole and
// clear of Go Back.
TEST(InstallerHostTerminal, TheSummaryInGermanShowsBothButtonsWhole) {
  if (!PrivateKeychain::available()) GTEST_SKIP() << "gnome-keyring-daemon is not installed";
  const PrivateKeychain keychain;
  DevService service(endpointPort());
  ASSERT_TRUE(service.listening()) << service.failure();
  auto window = openWindow(
      {.environment = {"LANGUAGE=de", "DBUS_SESSION_BUS_ADDRESS=" + keychain.busAddress()}});
  ASSERT_TRUE(window->waitFor("Willkommen.")) << window->screen();
  enterAccount(*window, "alice", "wonderland");
  window->press({"Enter"});
  ASSERT_TRUE(window->waitFor("Ihr BRELM-Konto wurde \u00FCberpr\u00FCft.")) << window->screen();
  ASSERT_TRUE(buttonTurns(*window, "Sch&lie\u00DFen", true)) << window->styledScreen();
  const auto screen = window->screen();
  // The button row comes last, below the summary's text that names both buttons.
  const std::string backTitle = "Zur\u00FCck (G)";
  const auto back = screen.rfind(backTitle);
  const auto close = screen.rfind("Schlie\u00DFen");
  ASSERT_NE(back, std::string::npos) << screen;
  ASSERT_NE(close, std::string::npos) << screen;
  ASSERT_LT(back, close) << screen;
  const auto between = screen.substr(back + backTitle.size(), close - back - backTitle.size());
  EXPECT_EQ(between.find_first_not_of(' '), std::string::npos) << "on one row: " << screen;
  // The two columns between buttons, and each button's own margin beside its title.
  EXPECT_GE(between.size(), 4u) << screen;
  EXPECT_EQ(screen.find("Weiter"), std::string::npos) << screen;
  window->press({"Enter"});  // the focus is on Close
  EXPECT_EQ(window->exitStatus(), "0") << window->screen();
}

struct SummaryExit {
  const char* name;
  const char* key;
};

class ClosingFromTheSummary : public testing::TestWithParam<SummaryExit> {};

TEST_P(ClosingFromTheSummary, ExitsZero) {
  if (!PrivateKeychain::available()) GTEST_SKIP() << "gnome-keyring-daemon is not installed";
  const PrivateKeychain keychain;
  DevService service(endpointPort());
  ASSERT_TRUE(service.listening()) << service.failure();
  auto window = openWindow(onKeychain(keychain));
  ASSERT_TRUE(window->waitFor(kIntroductionText));
  enterAccount(*window, "alice", "wonderland");
  window->press({"Enter"});
  ASSERT_TRUE(window->waitFor(kSummaryText)) << window->screen();
  ASSERT_TRUE(window->waitFor("Your login is stored in the keychain")) << window->screen();
  window->press({GetParam().key});
  EXPECT_EQ(window->exitStatus(), "0") << window->screen();
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, ClosingFromTheSummary,
                         testing::Values(SummaryExit{"Hotkey", "M-l"}, SummaryExit{"CtrlQ", "C-q"},
                                         SummaryExit{"Escape", "Escape"}),
                         [](const testing::TestParamInfo<SummaryExit>& info) {
                           return info.param.name;
                         });

// The summary as each outcome of the keychain write leaves it, from a pane that reports the
// outcome its login names: first that the write runs, then what became of it, and the exit
// status with it, whichever key closes the window.
struct WriteOutcomeCase {
  const char* login;
  const char* shown;  // the start of the line that says it (the lines wrap)
  const char* advice;
  const char* status;
};

void PrintTo(const WriteOutcomeCase& c, std::ostream* out) { *out << c.login; }

class TheSummaryInTheTerminal : public testing::TestWithParam<WriteOutcomeCase> {};

TEST_P(TheSummaryInTheTerminal, SaysWhatBecameOfTheWriteAndExitsByIt) {
  const auto& c = GetParam();
  for (const char* key : {"Enter", "Escape"}) {
    SCOPED_TRACE(key);
    TmuxSession window({INSTALLER_HOST_PROGRAM, "--terminal", "--plugin", REPORTING_PANE_BUNDLE},
                       {});
    ASSERT_TRUE(window.waitFor(kIntroductionText)) << window.screen();
    enterAccount(window, c.login, "pass-word");
    window.press({"Enter"});
    ASSERT_TRUE(window.waitFor(kSummaryText)) << window.screen();
    EXPECT_TRUE(window.waitFor(c.shown)) << window.screen();
    EXPECT_TRUE(window.waitFor(c.advice)) << window.screen();
    const auto screen = window.screen();
    EXPECT_EQ(screen.find("Storing your login"), std::string::npos) << screen;
    EXPECT_NE(screen.find("198.51.100.23"), std::string::npos) << screen;
    // The pane's step is done only with the login stored; otherwise it is crossed, and the
    // summary is in the error colour.
    const bool stored = std::string(c.status) == "0";
    EXPECT_NE(screen.find(stored ? "\u2713 Reporting Account" : "\u2717 Reporting Account"),
              std::string::npos)
        << screen;
    EXPECT_EQ(shownInRed(window.styledScreen(), kSummaryText), !stored) << window.styledScreen();
    window.press({key});
    EXPECT_EQ(window.exitStatus(), c.status) << window.screen();
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryOutcome, TheSummaryInTheTerminal,
    testing::Values(
        WriteOutcomeCase{"stored", "Your login is stored in the keychain", "Press Close", "0"},
        WriteOutcomeCase{"unreachable", "The keychain cannot be reached", "Ask your", "3"},
        WriteOutcomeCase{"locked", "The keychain stays locked", "Unlock your keychain", "3"},
        WriteOutcomeCase{"refused", "The keychain refused to store", "Press Go Back", "3"},
        WriteOutcomeCase{"missing", "The keychain tool could not start", "Ask your", "3"},
        WriteOutcomeCase{"timeout", "The keychain did not answer in time", "Press Go Back", "3"}),
    [](const testing::TestParamInfo<WriteOutcomeCase>& info) { return info.param.login; });

// While the write runs the summary says so; Go Back from the summary stays as it was.
TEST(InstallerHostTerminal, TheSummaryShowsTheWriteRunningAndGoBackStillWorks) {
  TmuxSession window({INSTALLER_HOST_PROGRAM, "--terminal", "--plugin", REPORTING_PANE_BUNDLE}, {});
  ASSERT_TRUE(window.waitFor(kIntroductionText)) << window.screen();
  enterAccount(window, "refused", "pass-word");
  window.press({"Enter"});
  // Half a second before the pane reports the end: the screen is read well within it.
  ASSERT_TRUE(window.waitFor("Storing your login", 2s)) << window.screen();
  ASSERT_TRUE(window.waitFor("The keychain refused to store")) << window.screen();
  window.press({"BTab", "Enter"});  // from Close to Go Back
  ASSERT_TRUE(window.waitFor("\u25BA Reporting Account")) << window.screen();
  window.press({"C-q"});
  EXPECT_EQ(window.exitStatus(), "1") << "abandoned before the summary";
}

// A key of the table as tmux names it: "Alt+C" is M-c, "Ctrl+Q" C-q, "Esc" Escape.
std::string tmuxKey(std::string key) {
  if (key == "Esc") return "Escape";
  if (key == "Shift+Tab") return "BTab";
  for (const auto& [modifier, prefix] : {std::pair{"Alt+", "M-"}, std::pair{"Ctrl+", "C-"}}) {
    if (key.starts_with(modifier)) {
      auto letter = key.substr(std::string(modifier).size());
      for (auto& c : letter) c = char(std::tolower(static_cast<unsigned char>(c)));
      return prefix + letter;
    }
  }
  return key;
}

// What the window says in a language, to tell its steps and its question apart.
struct Speech {
  const char* language;
  const char* introduction;
  const char* paneStep;
  const char* summary;
  const char* question;
};

const Speech kLanguages[] = {
    {"en", kIntroductionText, "\u25BA BRELM Account", kSummaryText, "Quit the installer?"},
    {"fr", "Bienvenue. Ce programme installe", "\u25BA Compte BRELM",
     "Votre compte BRELM a \u00E9t\u00E9 v\u00E9rifi\u00E9.", "Quitter l'installation ?"},
    {"de", "Willkommen. Dieses Programm richtet", "\u25BA BRELM-Konto",
     "Ihr BRELM-Konto wurde \u00FCberpr\u00FCft.", "Installation beenden?"},
};

void PrintTo(const Speech& speech, std::ostream* out) { *out << speech.language; }

class TheTableOfKeys : public testing::TestWithParam<Speech> {
 protected:
  std::unique_ptr<TmuxSession> openIn(std::vector<std::string> environment = {}) const {
    environment.push_back(std::string("LANGUAGE=") + GetParam().language);
    auto window = openWindow({.environment = std::move(environment)});
    EXPECT_TRUE(window->waitFor(GetParam().introduction)) << window->screen();
    return window;
  }
};

// The keys of the table that --help and the README give which act on the window as a whole,
// pressed in this window in each language (the graphical window's tests press all of them in
// that one): the buttons' letters are the table's whatever their translated titles.
TEST_P(TheTableOfKeys, HoldsHere) {
  const auto& speech = GetParam();
  for (const auto& row : host::keyTable()) {
    const std::string keys = row.keys;
    const auto key = tmuxKey(keys.substr(0, keys.find(',')));
    SCOPED_TRACE(keys);
    switch (row.effect) {
      case host::KeyEffect::continueButton: {
        auto window = openIn();
        window->press({key});
        EXPECT_TRUE(window->waitFor(speech.paneStep)) << window->screen();
        break;
      }
      case host::KeyEffect::backButton: {
        // Go Back leaves the pane once the account is granted.
        if (!PrivateKeychain::available()) GTEST_SKIP() << "gnome-keyring-daemon is not installed";
        const PrivateKeychain keychain;
        DevService service(endpointPort());
        ASSERT_TRUE(service.listening()) << service.failure();
        auto window = openIn({"DBUS_SESSION_BUS_ADDRESS=" + keychain.busAddress()});
        enterAccount(*window, "alice", "wonderland");  // from a field
        window->press({key});
        EXPECT_TRUE(window->waitForAbsence(speech.paneStep)) << window->screen();
        EXPECT_TRUE(window->waitFor(speech.introduction)) << window->screen();
        break;
      }
      case host::KeyEffect::closeButton: {
        if (!PrivateKeychain::available()) GTEST_SKIP() << "gnome-keyring-daemon is not installed";
        const PrivateKeychain keychain;  // the login is stored: closing exits 0
        DevService service(endpointPort());
        ASSERT_TRUE(service.listening()) << service.failure();
        auto window = openIn({"DBUS_SESSION_BUS_ADDRESS=" + keychain.busAddress()});
        window->press({key});  // before the summary: nothing
        EXPECT_EQ(window->exitStatus(300ms), std::nullopt);
        enterAccount(*window, "alice", "wonderland");
        window->press({key});  // nor in a field of the pane
        EXPECT_EQ(window->exitStatus(300ms), std::nullopt);
        window->press({"Enter"});
        ASSERT_TRUE(window->waitFor(speech.summary)) << window->screen();
        window->press({key});
        EXPECT_EQ(window->exitStatus(), "0") << window->screen();
        break;
      }
      case host::KeyEffect::escape: {
        // Enter in the question keeps the window; its second button quits.
        auto window = openIn();
        window->press({key});
        ASSERT_TRUE(window->waitFor(speech.question)) << window->screen();
        window->press({"Enter"});
        ASSERT_TRUE(window->waitForAbsence(speech.question)) << window->screen();
        EXPECT_EQ(window->exitStatus(300ms), std::nullopt) << window->screen();
        window->press({key});
        ASSERT_TRUE(window->waitFor(speech.question)) << window->screen();
        window->press({"Tab", "Enter"});
        EXPECT_EQ(window->exitStatus(), "1") << window->screen();
        break;
      }
      case host::KeyEffect::quit:
      case host::KeyEffect::interrupt: {
        auto window = openIn();
        window->press({key});
        EXPECT_EQ(window->exitStatus(), "1") << "at once: " << window->screen();
        break;
      }
      case host::KeyEffect::modifiedLetter: {
        // Every letter and digit with Alt but those of the table's buttons, in both fields: none
        // types anything. (Ctrl with a letter is a control character in a terminal, never text.)
        auto window = openIn();
        window->press({"Enter"});
        ASSERT_TRUE(window->waitFor(speech.paneStep)) << window->screen();
        std::vector<std::string> typed;
        for (char c = 'a'; c <= 'z'; ++c) {
          if (c != 'c' && c != 'g') typed.push_back(std::string("M-") + c);
        }
        for (char c = '0'; c <= '9'; ++c) typed.push_back(std::string("M-") + c);
        for (const auto* field : {"BRELM login:", "Password:"}) {
          window->type("ab");
          window->press(typed);
          window->type("z");  // the last key, after all the others
          EXPECT_TRUE(window->waitFor(field == std::string("Password:") ? bullets(3) : "abz"))
              << window->screen();
          EXPECT_EQ(window->exitStatus(100ms), std::nullopt) << window->screen();
          window->press({"Tab"});
        }
        EXPECT_EQ(entryBeside(*window, "BRELM login:"), "abz") << window->screen();
        EXPECT_EQ(entryBeside(*window, "Password:"), bullets(3)) << window->screen();
        break;
      }
      case host::KeyEffect::nextControl:
      case host::KeyEffect::enter:
      case host::KeyEffect::space:
        break;  // each has a test of its own above and below
    }
  }
}

INSTANTIATE_TEST_SUITE_P(InEveryLanguage, TheTableOfKeys, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<Speech>& info) {
                           return std::string(info.param.language);
                         });

// Keys that reach the program in one read, as auto-typing tools and fast typists give them: each
// takes effect in the order it came, focus changes included.
struct BurstCase {
  const char* name;
  std::vector<std::string> before;  // typed key by key first
  std::vector<std::string> burst;   // "{click password}" stands for a click on the password field
  const char* login;
  int passwordLength;
};

void PrintTo(const BurstCase& burst, std::ostream* out) { *out << burst.name; }

class ABurstOfInput : public testing::TestWithParam<BurstCase> {};

TEST_P(ABurstOfInput, TakesEffectInOrder) {
  const auto& burst = GetParam();
  auto window = openWindow();
  ASSERT_TRUE(window->waitFor(kIntroductionText));
  window->press({"Enter"});
  ASSERT_TRUE(window->waitFor("BRELM login:"));
  for (const auto& key : burst.before) window->press({key});
  std::vector<std::string> keys;
  for (const auto& key : burst.burst) {
    if (key != "{click password}") {
      keys.push_back(key);
      continue;
    }
    const auto caption = window->locate("Password:");
    ASSERT_TRUE(caption.has_value());
    keys.push_back(TmuxSession::mouseClick(caption->column + 18, caption->row));
  }
  window->pressTogether(keys);
  // Nothing before the last key makes both entries what they must end as.
  eventually([&] {
    return entryBeside(*window, "BRELM login:") == burst.login &&
           entryBeside(*window, "Password:") == bullets(burst.passwordLength);
  });
  EXPECT_EQ(entryBeside(*window, "BRELM login:"), burst.login) << window->screen();
  EXPECT_EQ(entryBeside(*window, "Password:"), bullets(burst.passwordLength)) << window->screen();
}

INSTANTIATE_TEST_SUITE_P(
    TypedAhead, ABurstOfInput,
    testing::Values(
        BurstCase{"TabBetweenTheEntries", {}, {"abc", "Tab", "xyz"}, "abc", 3},
        BurstCase{"LongEntriesAndTab",
                  {},
                  {"jean.dupont.lefebvre", "Tab", "correct horse battery"},
                  "jean.dupont.lefebvre",
                  21},
        BurstCase{"ShiftTabBack", {}, {"alice", "Tab", "pw", "BTab", "x"}, "alicex", 2},
        BurstCase{"TabThereAndBackTwice", {"a"}, {"Tab", "1", "BTab", "b", "Tab", "2"}, "ab", 2},
        BurstCase{"AClickThenText", {}, {"{click password}", "secret"}, "", 6},
        BurstCase{"TextAClickThenText", {}, {"bob", "{click password}", "pw"}, "bob", 2},
        // C1 controls (here CSI, U+009B) never make text: they could drive the terminal.
        BurstCase{"ControlsStayOut",
                  {},
                  {"al\xC2\x9B"
                   "31mice",
                   "Tab", "p\xC2\x9Bw"},
                  "al31mice",
                  2}),
    [](const testing::TestParamInfo<BurstCase>& info) { return info.param.name; });

// The administrator's log of a window's run: the exchange, the verdict and the end, never the
// password.
TEST(InstallerHostTerminal, WritesTheAdministratorsLog) {
  if (!PrivateKeychain::available()) GTEST_SKIP() << "gnome-keyring-daemon is not installed";
  const PrivateKeychain keychain;
  DevService service(endpointPort());
  ASSERT_TRUE(service.listening()) << service.failure();
  char folder[] = "/tmp/installer-host-terminal-log-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string log = std::string(folder) + "/installer.log";
  {
    TmuxSession window(
        {INSTALLER_HOST_PROGRAM, "--terminal", "--plugin", PANE_BUNDLE, "--log", log},
        onKeychain(keychain));
    ASSERT_TRUE(window.waitFor(kIntroductionText));
    enterAccount(window, "alice", "wonderland");
    window.press({"Enter"});
    ASSERT_TRUE(window.waitFor("\u25BA Summary")) << window.screen();
    window.press({"Enter"});
    EXPECT_EQ(window.exitStatus(), "0") << window.screen();
  }
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove_all(folder);
  for (const char* part :
       {"Z the window in the terminal opens\n", "Z exchange with https://", "HTTP 200",
        "Z verdict: granted\n", "Z keychain-tool add-internet-password: exit status 0",
        "Z installer-host ends with exit status 0\n"}) {
    EXPECT_NE(text.str().find(part), std::string::npos) << part << " in\n" << text.str();
  }
  EXPECT_EQ(text.str().find("wonderland"), std::string::npos) << text.str();
}

TEST(InstallerHostTerminal, AutoTypedLoginTabPasswordEnterIsGranted) {
  DevService service(endpointPort());
  ASSERT_TRUE(service.listening()) << service.failure();
  auto window = openWindow();
  ASSERT_TRUE(window->waitFor(kIntroductionText));
  window->press({"Enter"});
  ASSERT_TRUE(window->waitFor("BRELM login:"));
  window->pressTogether({"alice", "Tab", "wonderland", "Enter"});
  EXPECT_TRUE(window->waitFor("\u25BA Summary", 10s)) << window->screen();
  EXPECT_EQ(window->screen().find("wonderland"), std::string::npos) << "the password showed";
}

// The window waits for the user on the summary; the keychain run the grant started must not
// stay behind as a zombie meanwhile.
TEST(InstallerHostTerminal, AnEndedKeychainRunIsReapedWhileTheWindowWaits) {
  DevService service(endpointPort());
  ASSERT_TRUE(service.listening()) << service.failure();
  auto window = openWindow();
  ASSERT_TRUE(window->waitFor(kIntroductionText));
  enterAccount(*window, "alice", "wonderland");
  window->press({"Enter"});
  ASSERT_TRUE(window->waitFor("\u25BA Summary")) << window->screen();
  const auto program = window->programPid();
  ASSERT_TRUE(program);

  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!testing_support::childrenOf(*program).empty() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(testing_support::childrenOf(*program), std::vector<testing_support::ChildState>{});
}

TEST(InstallerHostTerminal, UnicodeEntriesWorkUnderANonUtf8Locale) {
  DevService service(endpointPort());
  ASSERT_TRUE(service.listening()) << service.failure();
  TmuxSession::Options options;
  options.environment = {"LC_ALL=C", "LANG=C"};
  auto window = openWindow(options);
  ASSERT_TRUE(window->waitFor(kIntroductionText)) << window->screen();
  enterAccount(*window, "jean\xEF\xBC\xA0", "x");  // a full-width at sign is no "@"
  EXPECT_TRUE(window->waitFor("jean\xEF\xBC\xA0")) << window->screen();
  EXPECT_EQ(window->screen().find(kEmailRefused), std::string::npos);
  window->press({"BTab", "BSpace", "Space"});
  window->type("dupont");
  window->press({"Tab", "BSpace"});
  window->type("mot de passe \xC3\xA9");
  window->press({"Enter"});
  EXPECT_TRUE(window->waitFor("\u25BA Summary")) << window->screen();
}

TEST(InstallerHostTerminal, TheInfoNoticeHoldsTheWindowUntilOk) {
  auto window = openWindow();
  ASSERT_TRUE(window->waitFor(kIntroductionText));
  enterAccount(*window, "alice", "pw");
  window->press({"Tab", "Tab", "Enter"});  // past the help link to the info button
  ASSERT_TRUE(window->waitFor("Security informations")) << window->screen();
  auto screen = window->screen();
  EXPECT_NE(screen.find("Your credentials are securely stored in Keychain.app"), std::string::npos);
  EXPECT_TRUE(std::regex_search(screen, std::regex(R"(\bOk\b)"))) << screen;
  window->press({"Tab", "c", "g", "M-g"});  // nothing behind the notice takes them
  EXPECT_NE(window->screen().find("Security informations"), std::string::npos);
  window->press({"Enter"});
  ASSERT_TRUE(window->waitForAbsence("Security informations")) << window->screen();
  screen = window->screen();
  EXPECT_NE(screen.find("\u25BA BRELM Account"), std::string::npos) << screen;
  EXPECT_NE(screen.find("alice"), std::string::npos) << screen;
}

// The desktop's opener hands a web address to the program that $BROWSER names when no desktop
// is running: here, a script that notes the address it was given.
class HelpLink : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/installer_host_terminal_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::ofstream(folder_ / "browser") << "#!/bin/sh\necho \"$1\" >> '" << log().string() << "'\n";
    std::filesystem::permissions(folder_ / "browser", std::filesystem::perms::owner_all);
    std::ofstream(folder_ / "no-browser") << "#!/bin/sh\nexit 1\n";
    std::filesystem::permissions(folder_ / "no-browser", std::filesystem::perms::owner_all);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path log() const { return folder_ / "opened"; }
  std::string browser() const { return (folder_ / "browser").string(); }
  int linesOpened() const {
    std::ifstream in(log());
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
      EXPECT_EQ(line, build_settings::helpPageUrl);
      ++lines;
    }
    return lines;
  }
  bool eventuallyOpened(int times) const {
    for (int i = 0; i < 200 && linesOpened() < times; ++i) std::this_thread::sleep_for(50ms);
    return linesOpened() == times;
  }

  std::filesystem::path folder_;
};

TEST_F(HelpLink, OpensThePrintersHelpPageOnEnterAndOnAClick) {
  TmuxSession::Options options;
  options.environment = {"BROWSER=" + browser()};
  auto window = openWindow(options);
  ASSERT_TRUE(window->waitFor(kIntroductionText));
  window->press({"Enter"});
  ASSERT_TRUE(window->waitFor("Need help?"));
  window->press({"Tab", "Tab", "Enter"});  // from the login past the password to the link
  EXPECT_TRUE(eventuallyOpened(1));
  const auto link = window->locate("Need help?");
  ASSERT_TRUE(link.has_value());
  window->click(link->column + 3, link->row);
  EXPECT_TRUE(eventuallyOpened(2));
  EXPECT_NE(window->screen().find("\u25BA BRELM Account"), std::string::npos);
}

TEST_F(HelpLink, WhenNothingCanOpenThePageItsAddressIsShownUntilDismissed) {
  TmuxSession::Options options;
  options.environment = {"BROWSER=" + (folder_ / "no-browser").string(), "DISPLAY="};
  auto window = openWindow(options);
  ASSERT_TRUE(window->waitFor(kIntroductionText));
  window->press({"Enter"});
  ASSERT_TRUE(window->waitFor("Need help?"));
  window->type("alice");
  window->press({"Tab", "Tab", "Enter"});
  ASSERT_TRUE(window->waitFor("The page could not be opened")) << window->screen();
  EXPECT_NE(window->screen().find(std::string(build_settings::helpPageUrl)), std::string::npos)
      << window->screen();
  window->press({"Enter"});
  ASSERT_TRUE(window->waitForAbsence("The page could not be opened")) << window->screen();
  EXPECT_NE(window->screen().find("\u25BA BRELM Account"), std::string::npos) << window->screen();
  EXPECT_EQ(entryBeside(*window, "BRELM login:"), "alice");

  const auto link = window->locate("Need help?");
  ASSERT_TRUE(link.has_value());
  window->click(link->column + 3, link->row);
  ASSERT_TRUE(window->waitFor("The page could not be opened")) << "each click says so";
  window->press({"Escape"});
  EXPECT_TRUE(window->waitForAbsence("The page could not be opened")) << window->screen();
}

TEST_F(HelpLink, TheWindowGoesOnWhileTheBrowserRunsAndShowsTheAddressOnceItHasFailed) {
  // A browser that stays in the foreground, as a text-mode one does, until the test lets it
  // end, and then fails.
  const auto release = folder_ / "release";
  std::ofstream(folder_ / "staying-browser")
      << "#!/bin/sh\nwhile [ ! -e '" << release.string() << "' ]; do sleep 0.05; done\nexit 1\n";
  std::filesystem::permissions(folder_ / "staying-browser", std::filesystem::perms::owner_all);
  TmuxSession::Options options;
  options.environment = {"BROWSER=" + (folder_ / "staying-browser").string(), "DISPLAY="};
  auto window = openWindow(options);
  ASSERT_TRUE(window->waitFor(kIntroductionText));
  window->press({"Enter"});
  ASSERT_TRUE(window->waitFor("Need help?"));
  window->press({"Tab", "Tab", "Enter"});  // from the login past the password to the link
  // Back to the login while the browser runs: the window takes the keys.
  window->press({"BTab", "BTab"});
  window->type("bob");
  ASSERT_TRUE(window->waitFor("bob")) << window->screen();
  EXPECT_EQ(entryBeside(*window, "BRELM login:"), "bob");
  EXPECT_EQ(window->screen().find("The page could not be opened"), std::string::npos)
      << "nothing failed yet: " << window->screen();

  std::ofstream(release).flush();
  ASSERT_TRUE(window->waitFor("The page could not be opened")) << window->screen();
  EXPECT_NE(window->screen().find(std::string(build_settings::helpPageUrl)), std::string::npos)
      << window->screen();
  window->press({"Enter"});
  EXPECT_TRUE(window->waitForAbsence("The page could not be opened")) << window->screen();
  EXPECT_EQ(entryBeside(*window, "BRELM login:"), "bob");
}

TEST(InstallerHostTerminal, TheMousePressesButtons) {
  auto window = openWindow();
  ASSERT_TRUE(window->waitFor(kIntroductionText));
  const auto clickOn = [&](const std::string& text, int offset) {
    const auto cell = window->locate(text);
    ASSERT_TRUE(cell.has_value()) << text << " is not on the screen:\n" << window->screen();
    window->click(cell->column + offset, cell->row);
  };
  clickOn("Continue", 1);
  ASSERT_TRUE(window->waitFor("\u25BA BRELM Account")) << window->screen();
  window->type("alice");
  window->press({"Tab"});
  window->type("pw");
  clickOn(" i", 1);
  ASSERT_TRUE(window->waitFor("Security informations")) << window->screen();
  clickOn("Continue", 1);  // beside the notice, and live: the notice holds the click
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(window->screen().find("Unexcepted error"), std::string::npos) << window->screen();
  clickOn("Ok", 0);
  ASSERT_TRUE(window->waitForAbsence("Security informations")) << window->screen();
  clickOn("Go Back", 1);  // checked like Continue, and no service is listening
  EXPECT_TRUE(window->waitFor("Unexcepted error: Code 1")) << window->screen();
  EXPECT_NE(window->screen().find("\u25BA BRELM Account"), std::string::npos);
}

// The rows the window needs are the pane's, or those of its longest summary, which names the
// member's log: a log path of a known length here.
TEST(InstallerHostTerminal, ATooSmallTerminalShowsAMessageAndResizingRedraws) {
  const testing_support::TemporaryFolder state;
  TmuxSession::Options options;
  options.width = 60;
  options.height = 16;
  options.environment = {"XDG_STATE_HOME=" + state.path().string()};
  auto window = openWindow(options);
  ASSERT_TRUE(window->waitFor("Enlarge it")) << window->screen();
  EXPECT_NE(window->screen().find("needs a terminal of at least 80 x 21"), std::string::npos)
      << window->screen();
  window->press({"l", "c", "M-c", "g"});  // the hidden buttons' hotkeys press nothing
  EXPECT_EQ(window->exitStatus(300ms), std::nullopt) << "still running";
  window->resize(80, 24);
  ASSERT_TRUE(window->waitFor(kIntroductionText)) << window->screen();
  EXPECT_NE(window->screen().find("\u25BA Introduction"), std::string::npos) << window->screen();
  EXPECT_EQ(window->screen().find("Enlarge it"), std::string::npos);
  window->resize(70, 24);
  EXPECT_TRUE(window->waitFor("Enlarge it")) << window->screen();
  window->press({"C-q"});
  EXPECT_EQ(window->exitStatus(), "1") << "quit before the summary";
}

struct QuitCase {
  const char* name;
  const char* key;           // typed on the pane, or nothing
  const char* confirmation;  // the question the key brings up, answered with Quit
  int signal;                // sent instead of a key
  const char* status;
};

void PrintTo(const QuitCase& quit, std::ostream* out) { *out << quit.name; }

class QuittingRestoresTheTerminal : public testing::TestWithParam<QuitCase> {};

TEST_P(QuittingRestoresTheTerminal, Quits) {
  const auto& quit = GetParam();
  auto window = openWindow();
  ASSERT_TRUE(window->waitFor(kIntroductionText));
  window->press({"Enter"});
  ASSERT_TRUE(window->waitFor("BRELM login:"));
  ASSERT_EQ(window->paneFormat("#{alternate_on}"), "1") << "the window uses the alternate screen";
  if (quit.key != nullptr) window->press({quit.key});
  if (quit.confirmation != nullptr) {
    ASSERT_TRUE(window->waitFor(quit.confirmation)) << window->screen();
    window->press({"Tab", "Enter"});  // to Quit, past the default that stays
  }
  if (quit.signal != 0) {
    const auto pid = window->programPid();
    ASSERT_TRUE(pid.has_value());
    kill(*pid, quit.signal);
  }
  ASSERT_EQ(window->exitStatus(), quit.status) << window->screen();
  EXPECT_EQ(window->settingsAfter(), window->settingsBefore());
  EXPECT_EQ(window->paneFormat("#{alternate_on}"), "0");
  EXPECT_EQ(window->paneFormat("#{cursor_flag}"), "1");
  EXPECT_EQ(window->paneFormat("#{mouse_any_flag}#{mouse_button_flag}#{mouse_sgr_flag}"), "000");
  EXPECT_EQ(window->paneFormat("#{keypad_cursor_flag}"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayOut, QuittingRestoresTheTerminal,
    testing::Values(QuitCase{"CtrlQ", "C-q", nullptr, 0, "1"},
                    QuitCase{"CtrlC", "C-c", nullptr, 0, "1"},
                    QuitCase{"EscapeThenQuit", "Escape", "Quit the installer?", 0, "1"},
                    QuitCase{"Sigterm", nullptr, nullptr, SIGTERM, "143"},
                    QuitCase{"Sighup", nullptr, nullptr, SIGHUP, "129"}),
    [](const testing::TestParamInfo<QuitCase>& info) { return info.param.name; });

TEST(InstallerHostTerminal, EscapeAsksAndCancelStays) {
  auto window = openWindow();
  ASSERT_TRUE(window->waitFor(kIntroductionText));
  window->press({"Escape"});
  ASSERT_TRUE(window->waitFor("Quit the installer?")) << window->screen();
  window->press({"Escape"});
  ASSERT_TRUE(window->waitForAbsence("Quit the installer?"));
  EXPECT_EQ(window->exitStatus(500ms), std::nullopt) << "still running";
  window->press({"Enter"});
  EXPECT_TRUE(window->waitFor("\u25BA BRELM Account"));
}

// The host's texts follow the user's language as the pane's title does; a language the host has
// no catalogue for leaves them English.
TEST(InstallerHostTerminal, SpeaksTheUsersLanguage) {
  struct Case {
    const char* language;
    std::vector<std::string> introduction;  // on the introduction
    std::string continueTitle;
    std::string backTitle;
    std::string question;  // asked by Escape on the pane
    std::vector<std::string> questionButtons;
  };
  const Case cases[] = {
      {"fr",
       {"Installation des imprimantes BRELM", "Bienvenue. Ce programme installe",
        "\u25BA Introduction", "  Compte BRELM", "  R\u00E9sum\u00E9", "Maj-Tab : d\u00E9placer"},
       "&Continuer",
       "Retour (&G)",
       "Quitter l'installation ?",
       {"Poursuivre l'installation", "Quitter"}},
      {"de",
       {"BRELM-Druckerinstallation", "Willkommen. Dieses Programm richtet",
        "\u25BA Einf\u00FChrung", "  BRELM-Konto", "  \u00DCbersicht", "Umschalt-Tab: wechseln"},
       "Weiter (&C)",
       "Zur\u00FCck (&G)",
       "Installation beenden?",
       {"Installation fortsetzen", "Beenden"}},
      {"xx:es",
       {"BRELM Printers Installer", kIntroductionText, "\u25BA Introduction", "  BRELM Account",
        "  Summary", "Tab, Shift-Tab: move"},
       "Continue",
       "Go Back",
       "Quit the installer?",
       {"Keep Installing", "Quit"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // In the smallest terminal the window takes, whatever the language's longer words.
    auto window = openWindow(
        {.width = 80, .height = 24, .environment = {std::string("LANGUAGE=") + c.language}});
    ASSERT_TRUE(window->waitFor(c.introduction[1])) << window->screen();
    ASSERT_TRUE(buttonTurns(*window, c.continueTitle, true)) << window->styledScreen();
    const auto screen = window->screen();
    for (const auto& text : c.introduction) EXPECT_NE(screen.find(text), std::string::npos) << text;
    window->press({"Enter"});
    ASSERT_TRUE(buttonTurns(*window, c.backTitle, true)) << window->styledScreen();
    window->press({"Escape"});
    ASSERT_TRUE(window->waitFor(c.question)) << window->screen();
    for (const auto& title : c.questionButtons) {
      EXPECT_NE(window->screen().find(title), std::string::npos) << title;
    }
    // Escape answers with the one that stays: the window stays.
    window->press({"Escape"});
    EXPECT_TRUE(window->waitForAbsence(c.question)) << window->screen();
    EXPECT_EQ(window->exitStatus(500ms), std::nullopt) << "still running";
  }
}

// The exit check of the stalling pane holds the window as a silent server would, until the file
// its login names exists.
class WaitingForTheService : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/stallXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    window_ = std::make_unique<TmuxSession>(
        std::vector<std::string>{INSTALLER_HOST_PROGRAM, "--plugin", STALLING_PANE_BUNDLE},
        TmuxSession::Options{});
    ASSERT_TRUE(window_->waitFor(kIntroductionText)) << window_->screen();
    window_->press({"Enter"});
    ASSERT_TRUE(window_->waitFor("BRELM login:")) << window_->screen();
    window_->type(answer());
    window_->press({"Enter"});
    ASSERT_TRUE(window_->waitFor("Loading...")) << window_->screen();
  }
  void TearDown() override {
    window_.reset();
    std::filesystem::remove_all(folder_);
  }

  std::string answer() const { return (folder_ / "go").string(); }
  void serverAnswers(const std::string& refusal = "") const {
    const auto part = answer() + ".part";
    std::ofstream(part, std::ios::binary) << refusal;
    std::filesystem::rename(part, answer());
  }

  std::filesystem::path folder_;
  std::unique_ptr<TmuxSession> window_;
};

TEST_F(WaitingForTheService, TheWindowFollowsResizingAndDropsTypedKeys) {
  window_->typeAhead("xyz\tabc");
  window_->resize(70, 24);
  EXPECT_TRUE(window_->waitFor("Enlarge it", 10s)) << window_->screen();
  window_->resize(100, 30);
  EXPECT_TRUE(window_->waitForAbsence("Enlarge it", 10s)) << window_->screen();
  EXPECT_NE(window_->screen().find("Loading..."), std::string::npos) << window_->screen();
  serverAnswers();
  ASSERT_TRUE(window_->waitFor("Answered after")) << window_->screen();
  std::this_thread::sleep_for(700ms);  // a kept key would act by then: a lone Esc takes 500 ms
  const auto screen = window_->screen();
  EXPECT_EQ(entryBeside(*window_, "BRELM login:"), answer()) << screen;
  EXPECT_EQ(entryBeside(*window_, "Password:"), "") << screen;
  EXPECT_EQ(screen.find("Quit the installer?"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\u25BA <b>Stalling</b> & Account"), std::string::npos) << screen;
}

// Esc asks as on every step: the question's default stays and the exchange goes on to its
// verdict; Quit, or Ctrl-C or Ctrl-Q in the question, end the installer with nothing stored.
TEST_F(WaitingForTheService, EscAsksWhetherToQuitAndItsAnswerDecides) {
  window_->press({"Escape"});
  ASSERT_TRUE(window_->waitFor("Quit the installer?")) << window_->screen();
  EXPECT_NE(window_->screen().find("already been removed"), std::string::npos) << window_->screen();
  window_->press({"Enter"});
  ASSERT_TRUE(window_->waitForAbsence("Quit the installer?")) << window_->screen();
  EXPECT_TRUE(window_->waitFor("Loading...")) << "still waiting: " << window_->screen();
  serverAnswers();
  EXPECT_TRUE(window_->waitFor("Answered after")) << window_->screen();
  EXPECT_EQ(window_->exitStatus(300ms), std::nullopt);
}

class QuittingInTheQuestionWhileWaiting : public WaitingForTheService,
                                          public testing::WithParamInterface<const char*> {};

TEST_P(QuittingInTheQuestionWhileWaiting, EndsTheInstaller) {
  window_->press({"Escape"});
  ASSERT_TRUE(window_->waitFor("Quit the installer?")) << window_->screen();
  window_->press({GetParam()});
  if (GetParam() == std::string("Tab")) window_->press({"Enter"});  // to Quit, then pressed
  EXPECT_EQ(window_->exitStatus(), "1") << window_->screen();
}

INSTANTIATE_TEST_SUITE_P(QuitCtrlCAndCtrlQ, QuittingInTheQuestionWhileWaiting,
                         testing::Values("Tab", "C-c", "C-q"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           const std::string key = info.param;
                           return key == "Tab"
                                      ? std::string("Quit")
                                      : "Ctrl" + std::string(1, char(std::toupper(key[2])));
                         });

TEST_F(WaitingForTheService, KeysTypedAfterTheLastWaitAreDroppedToo) {
  const auto linger = answer() + ".linger";
  std::ofstream(linger).flush();
  serverAnswers("Refused for the test");
  for (int i = 0; i < 200 && !std::filesystem::exists(answer() + ".answered"); ++i) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(std::filesystem::exists(answer() + ".answered"));
  // Nothing reads the terminal now: the keys wait for the end of the exchange.
  window_->typeAhead("xyz\tabc\x1b");
  std::this_thread::sleep_for(300ms);
  std::filesystem::remove(linger);
  ASSERT_TRUE(window_->waitFor("Refused for the test")) << window_->screen();
  ASSERT_TRUE(window_->waitUntilRead());
  std::this_thread::sleep_for(700ms);  // a kept key would act by then: a lone Esc takes 500 ms
  const auto screen = window_->screen();
  EXPECT_EQ(entryBeside(*window_, "BRELM login:"), answer()) << screen;
  EXPECT_EQ(entryBeside(*window_, "Password:"), "") << screen;
  EXPECT_EQ(screen.find("Quit the installer?"), std::string::npos) << screen;
}

TEST_F(WaitingForTheService, ARefusalsControlCharactersShowAsPlaceholders) {
  serverAnswers("BRELM error: \x1b[2J\x1b[5;31mblinking red\x1b[0m\r\nforged line\x07");
  ASSERT_TRUE(window_->waitFor("\u241B[5;31mblinking red")) << window_->screen();
  const auto screen = window_->screen();
  EXPECT_NE(screen.find("BRELM error: \u241B[2J\u241B[5;31mblinking red\u241B[0m\u240D\u240Aforged "
                        "line\u2407"),
            std::string::npos)
      << screen;
  for (const char* intact : {"BRELM Printers Installer", "\u25BA <b>Stalling</b> & Account",
                             "BRELM login:", "Need help? Open the printers help page", "Go Back"}) {
    EXPECT_NE(screen.find(intact), std::string::npos) << intact << " is gone:\n" << screen;
  }
  // The pane's title, markup and hotkey mark included, in the list of steps and as the title.
  const std::string title = "<b>Stalling</b> & Account";
  const auto first = screen.find(title);
  ASSERT_NE(first, std::string::npos) << screen;
  EXPECT_NE(screen.find(title, first + title.size()), std::string::npos) << screen;
  const std::regex blink(R"(\x1b\[(?:[0-9]+;)*5(?:;[0-9]+)*m)");
  EXPECT_FALSE(std::regex_search(window_->styledScreen(), blink)) << window_->styledScreen();
}

TEST_F(WaitingForTheService, ALongRefusalIsWrappedWholeAboveWhatFollows) {
  std::string refusal = "BRELM error:";
  for (int i = 1; i <= 40; ++i)
    refusal += " mot" + std::to_string(i) + (i % 7 == 0 ? "\u00e9" : "");
  serverAnswers(refusal);
  ASSERT_TRUE(window_->waitFor("mot40")) << window_->screen();
  const auto screen = window_->screen();
  for (int i = 1; i <= 40; ++i) {
    const auto word =
        " mot" + std::to_string(i) + (i % 7 == 0 ? "\u00e9" : "") + (i < 40 ? " " : "");
    const auto at = screen.find(word);
    const auto atLineEnd = screen.find(word.substr(0, word.size() - 1) + "\n");
    EXPECT_TRUE(at != std::string::npos || atLineEnd != std::string::npos) << word << "\n"
                                                                           << screen;
  }
  const auto help = window_->locate("Need help?");
  const auto last = window_->locate("mot40");
  ASSERT_TRUE(help && last) << screen;
  EXPECT_GT(help->row, last->row) << "the help link was pushed down, not overwritten:\n" << screen;
  EXPECT_EQ(screen.find("Need help?"), screen.rfind("Need help?")) << "left behind:\n" << screen;
  EXPECT_NE(screen.find("Go Back"), std::string::npos) << screen;
}

class AQuitKeyWhileWaiting : public WaitingForTheService,
                             public testing::WithParamInterface<const char*> {};

TEST_P(AQuitKeyWhileWaiting, EndsTheInstallerAtOnceWithNoVerdictShown) {
  window_->typeAhead(std::string("ab") + GetParam() + "cd");
  std::optional<std::string> status;
  for (int i = 0; i < 200 && !status; ++i) {
    EXPECT_EQ(window_->screen().find("Unexcepted error"), std::string::npos);
    status = window_->exitStatus(20ms);
  }
  EXPECT_EQ(status, "1") << window_->screen();
  EXPECT_EQ(window_->settingsAfter(), window_->settingsBefore());
  EXPECT_EQ(window_->paneFormat("#{alternate_on}#{cursor_flag}#{mouse_any_flag}"), "010");
}

INSTANTIATE_TEST_SUITE_P(CtrlCAndCtrlQ, AQuitKeyWhileWaiting, testing::Values("\x03", "\x11"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return info.param[0] == '\x03' ? "CtrlC" : "CtrlQ";
                         });

// The pane is ended before the process exits, on every way out but a signal during an exchange:
// so it can wait for the keychain runs it started. The stalling pane leaves a file as it ends.
class EndingThePane : public testing::TestWithParam<QuitCase> {};

TEST_P(EndingThePane, ComesBeforeTheProcessExits) {
  const auto& quit = GetParam();
  char pattern[] = "/tmp/endXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path folder = pattern;
  {
    TmuxSession window({INSTALLER_HOST_PROGRAM, "--plugin", STALLING_PANE_BUNDLE}, {});
    ASSERT_TRUE(window.waitFor(kIntroductionText)) << window.screen();
    window.press({"Enter"});
    ASSERT_TRUE(window.waitFor("BRELM login:")) << window.screen();
    window.type((folder / "login").string());
    if (quit.key != nullptr) window.press({quit.key});
    if (quit.signal != 0) {
      const auto pid = window.programPid();
      ASSERT_TRUE(pid.has_value());
      kill(*pid, quit.signal);
    }
    ASSERT_EQ(window.exitStatus(), quit.status) << window.screen();
    EXPECT_TRUE(std::filesystem::exists(folder / "login.ended")) << "the pane was never ended";
  }
  std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, EndingThePane,
                         testing::Values(QuitCase{"CtrlQ", "C-q", nullptr, 0, "1"},
                                         QuitCase{"Sigterm", nullptr, nullptr, SIGTERM, "143"},
                                         QuitCase{"Sighup", nullptr, nullptr, SIGHUP, "129"}),
                         [](const testing::TestParamInfo<QuitCase>& info) {
                           return info.param.name;
                         });

TEST(InstallerHostTerminal, WithoutATerminalItPointsToTheAutomationMode) {
  ChildProcess program({INSTALLER_HOST_PROGRAM, "--terminal"});
  program.closeInput();
  EXPECT_EQ(program.exitCode(), 2);
  EXPECT_NE(program.errorOutput().find("--script"), std::string::npos);
}

}  // namespace
