// installer-host's window as a person meets it: the real program in a terminal (tmux) with the
// tests' copy of the bundle, keys typed into it and the screen read back, against
// brelm-dev-service on that copy's endpoint.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <thread>

#include "build_settings/build_settings.h"
#include "programs/installer-host/held_relay.h"
#include "programs/installer-host/tmux_session.h"
#include "testing/child_process.h"
#include "testing/process_children.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::HeldRelay;
using testing_support::TmuxSession;

constexpr const char* kRefused = "BRELM error: Invalid login or password";
constexpr const char* kIntroductionText = "Welcome. This installer sets up printing";
constexpr const char* kSummaryText = "The installation is complete.";
constexpr const char* kEmailRefused = "BRELM Login can't be an email.";

int endpointPort() {
  static const std::regex port(R"(^https://[^/:]+:([0-9]+)/)");
  std::match_results<std::string_view::const_iterator> match;
  const auto url = build_settings::authEndpointUrl;
  return std::regex_search(url.begin(), url.end(), match, port) ? std::stoi(match[1].str()) : 443;
}

// The stand-in service on `port` (0: any free one); its port once it listens.
struct DevService {
  explicit DevService(int port)
      : process(std::vector<std::string>{DEV_SERVICE_PROGRAM, "--port", std::to_string(port),
                                         "--cert", DEV_PKI_DIR "/server.pem", "--key",
                                         DEV_PKI_DIR "/server.key", "--accounts",
                                         DEMO_ACCOUNTS_FILE, "--token-multiplier",
                                         std::to_string(build_settings::tokenMultiplier)}) {
    const auto line = process.readLine();
    static const std::regex listening(R"(listening on https://[^:]+:([0-9]+)/)");
    std::smatch match;
    if (!line || !std::regex_search(*line, match, listening)) {
      ADD_FAILURE() << "brelm-dev-service did not start: " << line.value_or("(nothing)");
      return;
    }
    this->port = std::stoi(match[1].str());
  }
  ~DevService() {
    process.signal(SIGTERM);
    process.waitForExit();
  }

  ChildProcess process;
  int port = 0;
};

std::unique_ptr<TmuxSession> openWindow(TmuxSession::Options options = {}) {
  return std::make_unique<TmuxSession>(
      std::vector<std::string>{INSTALLER_HOST_PROGRAM, "--terminal", "--plugin", PANE_BUNDLE},
      options);
}

// FINAL CUT draws the hotkey of a button underlined while the button is enabled, and not at all
// when it is disabled: what a person sees as a live or a greyed-out button.
bool buttonLooksEnabled(const std::string& styledScreen, const std::string& title) {
  const std::string sgr = R"((?:\x1b\[[0-9;]*m)*)";
  const std::regex pattern("\x1b\\[4m" + sgr + std::string(1, title[0]) + sgr + title.substr(1));
  return std::regex_search(styledScreen, pattern);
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
  EXPECT_TRUE(window->waitFor("Need help? Open the printers help page"));
  EXPECT_TRUE(buttonLooksEnabled(window->styledScreen(), "Go Back"));
}

TEST(InstallerHostTerminal, TypingALoginAndAPasswordEnablesContinue) {
  auto window = openWindow();
  ASSERT_TRUE(window->waitFor(kIntroductionText));
  window->press({"Enter"});
  ASSERT_TRUE(window->waitFor("BRELM login:"));
  EXPECT_FALSE(buttonLooksEnabled(window->styledScreen(), "Continue"));
  window->type("alice");
  EXPECT_FALSE(buttonLooksEnabled(window->styledScreen(), "Continue")) << "no password yet";
  window->press({"Tab"});
  window->type("x");
  EXPECT_TRUE(buttonLooksEnabled(window->styledScreen(), "Continue"));
  EXPECT_NE(window->screen().find("\u2022"), std::string::npos) << "the password shows masked";
  EXPECT_EQ(window->screen().find("alicex"), std::string::npos);
  window->press({"BSpace"});
  EXPECT_FALSE(buttonLooksEnabled(window->styledScreen(), "Continue")) << "each deletion counts";
}

TEST(InstallerHostTerminal, TheLoginRuleFollowsEachKeystroke) {
  auto window = openWindow();
  ASSERT_TRUE(window->waitFor(kIntroductionText));
  enterAccount(*window, "jean", "secret");
  ASSERT_TRUE(buttonLooksEnabled(window->styledScreen(), "Continue"));
  window->press({"BTab"});
  window->type("@");
  EXPECT_TRUE(window->waitFor(kEmailRefused));
  EXPECT_FALSE(buttonLooksEnabled(window->styledScreen(), "Continue"));
  window->press({"BSpace"});
  EXPECT_TRUE(window->waitForAbsence(kEmailRefused));
  EXPECT_TRUE(buttonLooksEnabled(window->styledScreen(), "Continue"));
}

TEST(InstallerHostTerminal, ARefusedAttemptShowsLoadingFirstAndStaysOnThePane) {
  DevService service(0);
  HeldRelay relay(endpointPort(), service.port);
  auto window = openWindow();
  ASSERT_TRUE(window->waitFor(kIntroductionText));
  enterAccount(*window, "alice", "wrong");
  // Alt-C, Continue's hotkey, and right behind it Go Back's: read together, the second waits in
  // the program while the exchange runs. Neither it nor what is typed meanwhile may act later.
  window->pressTogether({"M-c", "g"});
  ASSERT_TRUE(window->waitFor("Loading...")) << "the status line must show before the exchange";
  window->typeAhead("gc");
  relay.release();
  ASSERT_TRUE(window->waitFor(kRefused)) << window->screen();
  std::this_thread::sleep_for(1s);
  const auto screen = window->screen();
  EXPECT_NE(screen.find(kRefused), std::string::npos) << screen;
  EXPECT_NE(screen.find("\u25BA BRELM Account"), std::string::npos) << screen;
  EXPECT_EQ(relay.connectionsAccepted(), 1) << "keys typed during the exchange pressed a button";
}

TEST(InstallerHostTerminal, ASignalDuringTheExchangeStillRestoresTheTerminal) {
  DevService service(0);
  HeldRelay relay(endpointPort(), service.port);  // never released: the exchange hangs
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

TEST(InstallerHostTerminal, AGrantedAttemptMovesToTheSummaryAndGoBackReturns) {
  DevService service(endpointPort());
  auto window = openWindow();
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
  EXPECT_FALSE(buttonLooksEnabled(window->styledScreen(), "Continue"));

  window->press({"Enter"});  // the focus is on Go Back, the one live button
  ASSERT_TRUE(window->waitFor("\u25BA BRELM Account")) << window->screen();
  EXPECT_NE(window->screen().find("alice"), std::string::npos) << "the entries stay";
  EXPECT_TRUE(buttonLooksEnabled(window->styledScreen(), "Continue"));
}

// The window waits for the user on the summary; the keychain run the grant started must not
// stay behind as a zombie meanwhile.
TEST(InstallerHostTerminal, AnEndedKeychainRunIsReapedWhileTheWindowWaits) {
  DevService service(endpointPort());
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

TEST(InstallerHostTerminal, ATooSmallTerminalShowsAMessageAndResizingRedraws) {
  TmuxSession::Options options;
  options.width = 60;
  options.height = 16;
  auto window = openWindow(options);
  ASSERT_TRUE(window->waitFor("Enlarge it")) << window->screen();
  EXPECT_NE(window->screen().find("needs a terminal of at least 80 x 20"), std::string::npos);
  window->resize(80, 24);
  ASSERT_TRUE(window->waitFor(kIntroductionText)) << window->screen();
  EXPECT_EQ(window->screen().find("Enlarge it"), std::string::npos);
  window->resize(70, 24);
  EXPECT_TRUE(window->waitFor("Enlarge it")) << window->screen();
  window->press({"C-q"});
  EXPECT_EQ(window->exitStatus(), "0");
}

struct QuitCase {
  const char* name;
  const char* key;           // typed on the pane, or nothing
  const char* confirmation;  // the question the key brings up, answered with Enter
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
    window->press({"Enter"});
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
    testing::Values(QuitCase{"CtrlQ", "C-q", nullptr, 0, "0"},
                    QuitCase{"CtrlC", "C-c", nullptr, 0, "0"},
                    QuitCase{"EscapeThenQuit", "Escape", "Quit the installer?", 0, "0"},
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

TEST(InstallerHostTerminal, WithoutATerminalItPointsToTheAutomationMode) {
  ChildProcess program({INSTALLER_HOST_PROGRAM, "--terminal"});
  program.closeInput();
  EXPECT_EQ(program.exitCode(), 2);
  EXPECT_NE(program.errorOutput().find("--script"), std::string::npos);
}

}  // namespace
