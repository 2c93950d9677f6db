// The installed shape of the system: installer-host in its automation mode, loading the tests'
// copy of the built bundle, against brelm-dev-service on that copy's endpoint.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "build_settings/build_settings.h"
#include "testing/child_process.h"
#include "testing/dev_service.h"
#include "testing/private_keychain.h"
#include "testing/process_children.h"
#include "testing/process_dumpable.h"
#include "testing/program_run.h"

namespace {

using nlohmann::json;
using testing_support::ChildProcess;

// The stand-in service on the port the pane was built for, stopped when the test ends.
std::unique_ptr<testing_support::DevService> startDevService() {
  auto service = std::make_unique<testing_support::DevService>();
  if (!service->listening()) ADD_FAILURE() << service->failure();
  return service;
}

// One installer-host --script run on the tests' bundle: send events, read one answer each.
class Installer {
 public:
  explicit Installer(std::vector<std::string> args = {}, std::vector<std::string> env = {}) {
    args.insert(args.begin(), {INSTALLER_HOST_PROGRAM, "--script", "--plugin", PANE_BUNDLE});
    process_ = std::make_unique<ChildProcess>(args, env);
  }

  json send(const json& event) { return sendLine(event.dump()); }
  json sendLine(const std::string& line) {
    EXPECT_TRUE(process_->writeInput(line + "\n"));
    const auto answer = process_->readLine();
    if (!answer) {
      ADD_FAILURE() << "no answer to " << line;
      return json::object();
    }
    return json::parse(*answer);
  }
  json type(const char* field, const std::string& text) {
    return send({{"do", "type"}, {"field", field}, {"text", text}});
  }
  json paste(const char* field, const std::string& text) {
    return send({{"do", "paste"}, {"field", field}, {"text", text}});
  }
  json press(const char* what) { return send({{"do", what}}); }

  ChildProcess& process() { return *process_; }

 private:
  std::unique_ptr<ChildProcess> process_;
};

const json kRefusedChanges = {"Loading...", "BRELM error: Invalid login or password"};
const json kGrantedChanges = {"Loading...", ""};

TEST(InstallerHostScript, RefusedThenGrantedAttemptMovesToTheSummary) {
  if (!testing_support::PrivateKeychain::available()) {
    GTEST_SKIP() << "gnome-keyring-daemon is not installed";
  }
  const testing_support::PrivateKeychain keychain;
  const auto service = startDevService();
  Installer installer;
  auto answer = installer.press("continue");
  EXPECT_EQ(answer["step"], "pane");
  EXPECT_EQ(answer["title"], "BRELM Account");
  EXPECT_EQ(answer["continueEnabled"], false);

  installer.type("login", "alice");
  answer = installer.type("password", "wrong");
  EXPECT_EQ(answer["continueEnabled"], true);
  EXPECT_EQ(answer["passwordLength"], 5);

  answer = installer.press("continue");
  EXPECT_EQ(answer["step"], "pane");
  EXPECT_EQ(answer["statusChanges"], kRefusedChanges);
  EXPECT_EQ(answer["status"], "BRELM error: Invalid login or password");

  answer = installer.paste("password", "wonderland");
  EXPECT_EQ(answer["status"], "") << "the next change clears the verdict";

  answer = installer.press("continue");
  EXPECT_EQ(answer["step"], "summary");
  EXPECT_EQ(answer["statusChanges"], kGrantedChanges);
  EXPECT_EQ(answer["error"], nullptr);

  answer = installer.press("back");
  EXPECT_EQ(answer["step"], "pane");
  EXPECT_EQ(answer["login"], "alice");
  EXPECT_EQ(answer["continueEnabled"], true);
  installer.process().closeInput();
  EXPECT_EQ(installer.process().exitCode(), 0);
}

TEST(InstallerHostScript, GoBackIsCheckedLikeContinue) {
  const auto service = startDevService();
  Installer installer;
  installer.press("continue");
  installer.type("login", "jean dupont");
  installer.type("password", "mot de passe");
  auto answer = installer.press("back");
  EXPECT_EQ(answer["step"], "pane");
  EXPECT_EQ(answer["statusChanges"], kRefusedChanges);
  installer.type("password", " \xC3\xA9");
  answer = installer.press("back");
  EXPECT_EQ(answer["step"], "introduction");
  EXPECT_EQ(answer["statusChanges"], kGrantedChanges);
}

TEST(InstallerHostScript, HelpLinkNoticeAndLoginRule) {
  Installer installer;
  installer.press("continue");
  auto answer = installer.send({{"do", "click"}, {"control", "needHelp"}});
  EXPECT_EQ(answer["opened"], json::array({build_settings::helpPageUrl}));

  answer = installer.type("login", "a@b");
  EXPECT_EQ(answer["status"], "BRELM Login can't be an email.");
  EXPECT_EQ(answer["statusChanges"].size(), 3u);

  answer = installer.press("info");
  const json notice = {{"message", "Security informations"},
                       {"informative", "Your credentials are securely stored in Keychain.app"},
                       {"buttons", {"Ok"}}};
  EXPECT_EQ(answer["notice"], notice);
  EXPECT_TRUE(installer.press("back")["error"].is_string());
  answer = installer.press("ok");
  EXPECT_EQ(answer["notice"], nullptr);
  EXPECT_EQ(answer["status"], "BRELM Login can't be an email.");
  EXPECT_EQ(answer["step"], "pane");
}

TEST(InstallerHostScript, UnreachableServiceIsCodeOne) {
  Installer installer;  // no service is listening
  installer.press("continue");
  installer.type("login", "alice");
  installer.type("password", "wonderland");
  const auto answer = installer.press("continue");
  EXPECT_EQ(answer["step"], "pane");
  EXPECT_EQ(answer["status"], "Unexcepted error: Code 1");
}

// The automation mode starts light: the transport's libraries are loaded once the pane is shown,
// on the first wait for input after it (so that the first exit check does not wait for them),
// and neither window's toolkit ever is. The dynamic linker names each library it loads.
TEST(InstallerHostScript, LoadsTheTransportOnceThePaneIsShownAndNoWindowToolkit) {
  struct Case {
    const char* what;
    bool enterPane;
    bool exitCheck;
    bool transportLoaded;
  };
  for (const auto& c :
       {Case{"the introduction alone", false, false, false},
        Case{"the pane shown", true, false, true}, Case{"an exit check", true, true, true}}) {
    SCOPED_TRACE(c.what);
    Installer installer({}, {"LD_DEBUG=files"});
    installer.type("login", "alice");  // refused on the introduction: an answer all the same
    if (c.enterPane) {
      installer.press("continue");
      installer.type("login", "alice");
      installer.type("password", "wonderland");
    }
    if (c.exitCheck) {
      EXPECT_EQ(installer.press("continue")["status"], "Unexcepted error: Code 1");
    }
    installer.process().closeInput();
    EXPECT_EQ(installer.process().exitCode(), 0);
    const std::string loaded = installer.process().errorOutput();
    EXPECT_THAT(loaded, ::testing::HasSubstr("file=libc.so")) << "the linker's own report";
    EXPECT_EQ(loaded.find("file=libcurl") != std::string::npos, c.transportLoaded);
    EXPECT_EQ(loaded.find("libBrelmTransport.so") != std::string::npos, c.transportLoaded);
    EXPECT_THAT(loaded, ::testing::Not(::testing::HasSubstr("file=libfinal")));
    EXPECT_THAT(loaded, ::testing::Not(::testing::HasSubstr("file=libQt6")));
  }
}

// A bundle whose transport cannot be loaded: each exchange fails as a transport does, and the host
// goes on answering.
TEST(InstallerHostScript, ATransportModuleThatCannotBeLoadedIsCodeOne) {
  const auto service = startDevService();
  const auto folder = std::filesystem::temp_directory_path() /
                      ("installer-host-script-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  const auto bundle = folder / "BrelmPaneTest.bundle";
  std::filesystem::create_directories(folder);
  std::filesystem::copy(PANE_BUNDLE, bundle, std::filesystem::copy_options::recursive);
  ASSERT_TRUE(std::filesystem::remove(bundle / "Contents/Linux/libBrelmTransport.so"));
  {
    Installer installer({"--plugin", bundle.string()});
    installer.press("continue");
    installer.type("login", "alice");
    installer.type("password", "wonderland");
    for (int attempt = 0; attempt < 2; ++attempt) {
      const auto answer = installer.press("continue");
      EXPECT_EQ(answer["step"], "pane");
      EXPECT_EQ(answer["status"], "Unexcepted error: Code 1");
    }
    installer.process().closeInput();
    EXPECT_EQ(installer.process().exitCode(), 0);
  }
  std::filesystem::remove_all(folder);
}

TEST(InstallerHostScript, OnlyAnswersReachStandardOutput) {
  Installer installer;
  EXPECT_TRUE(installer.sendLine("{oops")["error"].is_string());
  installer.press("quit");
  EXPECT_EQ(installer.process().readLine(std::chrono::seconds(5)), std::nullopt);
  EXPECT_EQ(installer.process().exitCode(), 0);
}

// The answers' texts for a person (the step titles, the errors) follow the user's language; the
// event names, steps and the pane's own texts stay as they are.
TEST(InstallerHostScript, SpeaksTheUsersLanguage) {
  struct Case {
    const char* language;
    const char* backDisabled;
    const char* unknownEvent;
    const char* paneTitle;
  };
  const Case cases[] = {
      {"fr", "Retour est d\u00E9sactiv\u00E9", "\u00E9v\u00E9nement inconnu \"dance\"",
       "Compte BRELM"},
      {"de", "Zur\u00FCck ist deaktiviert", "unbekanntes Ereignis \"dance\"", "BRELM-Konto"},
      {"pt_BR:xx", "Go Back is disabled", "unknown event \"dance\"", "BRELM Account"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    ChildProcess host({"/usr/bin/env", std::string("LANGUAGE=") + c.language,
                       INSTALLER_HOST_PROGRAM, "--script", "--plugin", PANE_BUNDLE});
    const auto ask = [&](const std::string& line) {
      EXPECT_TRUE(host.writeInput(line + "\n"));
      const auto answer = host.readLine();
      return answer ? json::parse(*answer) : json::object();
    };
    const auto back = ask(R"({"do":"back"})");
    EXPECT_EQ(back["error"], c.backDisabled);
    EXPECT_EQ(back["step"], "introduction");
    EXPECT_EQ(ask(R"({"do":"dance"})")["error"], c.unknownEvent);
    const auto pane = ask(R"({"do":"continue"})");
    EXPECT_EQ(pane["step"], "pane");
    EXPECT_EQ(pane["title"], c.paneTitle);
    host.closeInput();
    EXPECT_EQ(host.exitCode(), 0);
  }
}

// A second installer in the same session says so in the member's language and exits 1 before it
// touches the keychain; once the first has ended, the next one runs.
TEST(InstallerHostScript, ASecondInstallerInTheSessionSaysAnotherRuns) {
  if (!testing_support::PrivateKeychain::available()) {
    GTEST_SKIP() << "gnome-keyring-daemon is not installed";
  }
  const testing_support::PrivateKeychain keychain;
  std::optional<Installer> first(std::in_place);
  ASSERT_EQ(first->press("continue")["step"], "pane");
  const struct {
    const char* language;
    const char* message;
  } cases[] = {
      {"en",
       "installer-host: Another installer is already running in this session: finish it or "
       "close it, then start this one again.\n"},
      {"fr",
       "installer-host: Un autre installateur est d\u00E9j\u00E0 ouvert dans cette session : "
       "terminez-le ou fermez-le, puis relancez celui-ci.\n"},
      {"de",
       "installer-host: In dieser Sitzung l\u00E4uft bereits ein anderes Installationsprogramm: "
       "Schlie\u00DFen Sie es ab oder beenden Sie es, und starten Sie dieses dann erneut.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    ChildProcess second({"/usr/bin/env", std::string("LANGUAGE=") + c.language,
                         INSTALLER_HOST_PROGRAM, "--script", "--plugin", PANE_BUNDLE});
    second.closeInput();
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(second.errorOutput(), c.message);
  }
  first->process().closeInput();
  EXPECT_EQ(first->process().exitCode(), 0);
  first.reset();
  Installer next;
  EXPECT_EQ(next.press("continue")["step"], "pane");
  next.process().closeInput();
  EXPECT_EQ(next.process().exitCode(), 0);
}

// The line bound as a script meets it: a paste of a line of exactly 1,048,576 bytes is taken, a
// line of 2 MiB is refused whole, and the host reads on from the next line.
TEST(InstallerHostScript, TakesLinesOfOneMebibyteAndRefusesLongerOnes) {
  const auto pasteOfLength = [](std::size_t length) {
    const std::string head = R"({"do":"paste","field":"login","text":")";
    const std::string tail = R"("})";
    return head + std::string(length - head.size() - tail.size(), 'a') + tail;
  };
  Installer installer;
  installer.press("continue");
  const auto taken = installer.sendLine(pasteOfLength(1'048'576));
  EXPECT_EQ(taken["error"], nullptr);
  EXPECT_EQ(taken["login"].get<std::string>().size(), 1'048'576u - 40u);
  const auto refused = installer.sendLine(pasteOfLength(2 * 1'048'576));
  EXPECT_EQ(refused["error"], "the line is longer than 1 MiB");
  EXPECT_EQ(refused["login"], taken["login"]);
  const auto next = installer.paste("login", "alice");
  EXPECT_EQ(next["error"], nullptr);
  EXPECT_EQ(next["login"], "alice");
  installer.press("quit");
  EXPECT_EQ(installer.process().exitCode(), 0);
}

// A pipeline reads the item as soon as the installer has ended, so the write that the granted
// attempt started must have ended by then too.
TEST(InstallerHostScript, TheItemIsInTheKeychainAsSoonAsTheInstallerHasEnded) {
  if (!testing_support::PrivateKeychain::available()) {
    GTEST_SKIP() << "gnome-keyring-daemon is not installed";
  }
  const testing_support::PrivateKeychain keychain;
  const auto service = startDevService();
  for (int attempt = 0; attempt < 8; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    const auto stored = [] {
      return testing_support::runProgram("secret-tool",
                                         {"search", "--all", "label", "WENDIXPRINTER"});
    };
    testing_support::runProgram("secret-tool", {"clear", "label", "WENDIXPRINTER"});
    ASSERT_EQ(stored().out, "");
    Installer installer;
    installer.press("continue");
    installer.type("login", "alice");
    installer.type("password", "wonderland");
    ASSERT_EQ(installer.press("continue")["step"], "summary");
    installer.process().closeInput();
    ASSERT_EQ(installer.process().exitCode(), 0);

    EXPECT_THAT(stored().out, testing::HasSubstr("\nsecret = wonderland\n"));
  }
}

// What became of the write, with the real pane and keychain tool: stored in a keychain of the
// test's own; not stored when no keychain answers, or when it is locked and nothing can show its
// unlock prompt. "stored", the summary and the exit status say the same.
TEST(InstallerHostScript, TheSummaryAndTheExitStatusSayWhetherTheLoginWasStored) {
  if (!testing_support::PrivateKeychain::available()) {
    GTEST_SKIP() << "gnome-keyring-daemon is not installed";
  }
  const auto service = startDevService();
  const std::string server(build_settings::printServerAddress);
  enum class Keychain { runs, unreachable, locked };
  const std::pair<const char*, Keychain> cases[] = {
      {"a keychain runs", Keychain::runs},
      {"no keychain answers", Keychain::unreachable},
      {"the keychain is locked and no prompt can be shown", Keychain::locked}};
  for (const auto& [name, state] : cases) {
    SCOPED_TRACE(name);
    const bool stores = state == Keychain::runs;
    std::optional<testing_support::PrivateKeychain> keychain;
    if (state != Keychain::unreachable) keychain.emplace();
    if (state == Keychain::locked) keychain->lockDefaultCollection();
    // A bus nobody listens on: the session has no keychain to reach.
    const char* previous = getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string kept = previous != nullptr ? previous : "";
    if (state == Keychain::unreachable) {
      setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    }
    Installer installer;
    if (state == Keychain::unreachable) setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
    EXPECT_EQ(installer.press("continue")["stored"], nullptr);
    installer.type("login", "alice");
    installer.type("password", "wonderland");
    const auto granted = installer.press("continue");
    ASSERT_EQ(granted["step"], "summary");
    const auto ended = installer.press("wait");
    EXPECT_EQ(ended["error"], nullptr);
    EXPECT_EQ(ended["stored"], stores);
    ASSERT_TRUE(ended["summary"].is_array());
    ASSERT_GE(ended["summary"].size(), 3u);
    EXPECT_EQ(ended["summary"][1], stores ? "Your login is stored in the keychain for the print "
                                            "server " +
                                                server + "."
                                          : "Your login was not stored in the keychain for the "
                                            "print server " +
                                                server + ".");
    installer.process().closeInput();
    EXPECT_EQ(installer.process().exitCode(), stores ? 0 : 3);
  }
}

// Each outcome of the write as the automation mode tells it, from a pane that reports the
// outcome its login names; "wait" answers once the write has ended.
TEST(InstallerHostScript, EveryOutcomeOfTheWriteIsAnsweredAndDecidesTheExitStatus) {
  struct Case {
    const char* login;
    bool stored;
    const char* why;
    int exitStatus;
  };
  const Case cases[] = {
      {"stored", true, "Your login is stored in the keychain for the print server 198.51.100.23.",
       0},
      {"unreachable", false,
       "The keychain cannot be reached: no keychain service answers in this session.", 3},
      {"locked", false,
       "The keychain stays locked, or it has no default keyring to store the login in.", 3},
      {"refused", false, "The keychain refused to store the login.", 3},
      {"missing", false, "The keychain tool could not start.", 3},
      {"timeout", false, "The keychain did not answer in time.", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.login);
    ChildProcess host({INSTALLER_HOST_PROGRAM, "--script", "--plugin", REPORTING_PANE_BUNDLE});
    const auto send = [&host](const std::string& line) {
      EXPECT_TRUE(host.writeInput(line + "\n"));
      const auto answer = host.readLine();
      return answer ? json::parse(*answer) : json::object();
    };
    send(R"({"do":"continue"})");
    send(json({{"do", "paste"}, {"field", "login"}, {"text", c.login}}).dump());
    const auto granted = send(R"({"do":"continue"})");
    EXPECT_EQ(granted["step"], "summary");
    EXPECT_EQ(granted["stored"], nullptr) << "the write is still running";
    const auto ended = send(R"({"do":"wait"})");
    EXPECT_EQ(ended["stored"], c.stored);
    const auto& summary = ended["summary"];
    EXPECT_NE(std::find(summary.begin(), summary.end(), json(c.why)), summary.end()) << summary;
    host.closeInput();
    EXPECT_EQ(host.exitCode(), c.exitStatus);
  }
}

// A keychain run that has ended is taken away while the host waits for its next event, however
// long the input stays silent, not left behind as a zombie until the next line.
TEST(InstallerHostScript, AnEndedKeychainRunIsReapedWhileTheInputIsSilent) {
  if (!testing_support::PrivateKeychain::available()) {
    GTEST_SKIP() << "gnome-keyring-daemon is not installed";
  }
  const testing_support::PrivateKeychain keychain;
  const auto service = startDevService();
  Installer installer;
  installer.press("continue");
  installer.type("login", "alice");
  installer.type("password", "wonderland");
  ASSERT_EQ(installer.press("continue")["step"], "summary");

  const pid_t host = installer.process().pid();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!testing_support::childrenOf(host).empty() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(testing_support::childrenOf(host), std::vector<testing_support::ChildState>{});
  EXPECT_EQ(installer.sendLine("{}")["error"], "\"do\" must name the event");
  installer.process().closeInput();
  EXPECT_EQ(installer.process().exitCode(), 0);
}

// The password passes through the host's memory: it must not reach a core dump or another
// process of the user.
TEST(InstallerHostScript, TheHostIsNotDumpable) {
  // The program, its contract library (its build run path may be out of the user's reach) and
  // the bundle, where the unprivileged user can read them.
  testing_support::ReadableCopies copies;
  const auto library = std::filesystem::path(copies.of(INSTALLER_PLUGINS_LIBRARY));
  ChildProcess host(testing_support::asUnprivilegedUser(
      {"/usr/bin/env", "LD_LIBRARY_PATH=" + library.parent_path().string(),
       copies.of(INSTALLER_HOST_PROGRAM), "--script", "--plugin", copies.of(PANE_BUNDLE)}));
  ASSERT_TRUE(host.writeInput(R"({"do":"continue"})"
                              "\n"));
  ASSERT_TRUE(host.readLine()) << "the host runs";
  EXPECT_TRUE(testing_support::becomesNonDumpable(host.pid(), std::chrono::seconds(10)));
  host.closeInput();
  EXPECT_EQ(host.exitCode(), 0);
}

TEST(InstallerHostCommandLine, LoadsTheBuiltPaneWhenNoneIsNamed) {
  ChildProcess program({INSTALLER_HOST_PROGRAM, "--script"});
  ASSERT_TRUE(program.writeInput(R"({"do":"continue"})"
                                 "\n"));
  const auto answer = program.readLine();
  ASSERT_TRUE(answer);
  EXPECT_EQ(json::parse(*answer)["title"], "BRELM Account");
  program.closeInput();
  EXPECT_EQ(program.exitCode(), 0);
}

TEST(InstallerHostCommandLine, HelpBadArgumentsAndMissingBundle) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  const Case cases[] = {
      {{"--help"}, 0},
      {{"--bogus"}, 2},
      {{"--plugin"}, 2},
      {{}, 2},
      {{"--script", "--plugin", "/nonexistent.bundle"}, 1},
      {{"--check-service", "--plugin", "/nonexistent.bundle"}, 1},
      {{"--check-service", "--json", "--probe", "--plugin", "/nonexistent.bundle"}, 1},
      {{"--probe"}, 2},
      {{"--script", "--json"}, 2},
  };
  for (const auto& c : cases) {
    auto args = c.args;
    args.insert(args.begin(), INSTALLER_HOST_PROGRAM);
    ChildProcess program(args);
    program.closeInput();
    EXPECT_EQ(program.exitCode(), c.exitCode) << testing::PrintToString(c.args);
    if (c.exitCode != 0) {
      EXPECT_FALSE(program.errorOutput().empty());
    }
  }
}

}  // namespace
