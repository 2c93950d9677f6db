// installer-host's administrator's log (--log) in each mode, and its check of the service
// (--check-service), against brelm-dev-service on the endpoint of the tests' bundle.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_settings/build_settings.h"
#include "programs/installer-host/held_relay.h"
#include "programs/installer-host/tmux_session.h"
#include "testing/child_process.h"
#include "testing/dev_service.h"
#include "testing/private_keychain.h"
#include "testing/program_run.h"
#include "testing/temporary_folder.h"
#include "testing/test_certificates.h"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing_support::ChildProcess;

using testing_support::TemporaryFolder;

std::string contents(const std::filesystem::path& path) {
  return testing_support::fileContents(path);
}

// What one finished run left behind: its standard output cut into lines without their newlines,
// and its standard error as one text. joinedLines puts the newlines back where a test compares
// several lines at once.
struct HostRun {
  int exitCode;
  std::vector<std::string> out;
  std::string err;
};

// installer-host with the tests' bundle and these arguments, fed the events, to its end.
HostRun runInstallerHost(std::vector<std::string> arguments,
                         const std::vector<nlohmann::json>& events,
                         const std::vector<std::string>& extraEnv = {}) {
  // The program and its bundle go in front, so the caller's own arguments stay last on the command
  // line. The test of a --log without a file relies on this: nothing may follow its last argument.
  arguments.insert(arguments.begin(), {INSTALLER_HOST_PROGRAM, "--plugin", PANE_BUNDLE});
  ChildProcess process(arguments, extraEnv);
  // The events are written, one JSON text a line, before the first answer is read. A test that has
  // to act between an answer and the next step drives ChildProcess itself, as the one on the ways
  // out of the automation mode does.
  for (const auto& event : events) process.writeInput(event.dump() + "\n");
  // The end of the input is what ends the automation mode. Without it the program would wait for
  // another event and the loop below for another line, until its 30 seconds are over.
  process.closeInput();
  HostRun run{-1, {}, {}};
  while (const auto line = process.readLine(30s)) run.out.push_back(*line);
  run.exitCode = process.exitCode(30s);
  // Taken after the exit, when the program can add nothing more to it: the closing line of a log
  // sent to standard error is among the last things written.
  run.err = process.errorOutput();
  return run;
}

// Six events that lead to two exchanges: past the first page, a login with a wrong password that
// the service answers with 401, then the right password, pasted, that it answers with 200. The
// wrong password holds a letter outside ASCII so that a leak in an escaped or cut form can be
// looked for as well.
const std::vector<nlohmann::json> kRefusedThenGranted = {
    {{"do", "continue"}},
    {{"do", "type"}, {"field", "login"}, {"text", "alice"}},
    {{"do", "type"}, {"field", "password"}, {"text", "not-the-pässword"}},
    {{"do", "continue"}},
    {{"do", "paste"}, {"field", "password"}, {"text", "wonderland"}},
    {{"do", "continue"}},
};

// Looks for the right password whole and for the wrong one in two pieces that overlap at the "p"
// before its non-ASCII letter. A log that escaped that letter would not match the second piece but
// would still match "not-the-p".
void expectNoPassword(const std::string& log) {
  for (const char* secret : {"wonderland", "not-the-p", "p\u00e4ssword"}) {
    EXPECT_THAT(log, Not(HasSubstr(secret))) << "the log holds a password";
  }
}

TEST(InstallerHostLog, AppendsEachStepOfEachRunToAFileOfTheUsersAlone) {
  std::unique_ptr<testing_support::PrivateKeychain> keychain;
  if (testing_support::PrivateKeychain::available()) {
    keychain = std::make_unique<testing_support::PrivateKeychain>();
  }
  const TemporaryFolder folder;
  const auto log = folder.path() / "installer.log";
  {
    // The inner braces end the service before the second run, which uses the same endpoint and has
    // to find nobody listening there.
    const testing_support::DevService service;
    ASSERT_TRUE(service.listening()) << service.failure();
    const HostRun run = runInstallerHost({"--script", "--log", log.string()}, kRefusedThenGranted);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.size(), kRefusedThenGranted.size()) << "one answer an event, as before";
  }
  // The service is gone: the transport fails.
  const HostRun failed = runInstallerHost({"--script", "--log", log.string()}, kRefusedThenGranted);
  // A service that cannot be reached is a verdict for the log, not a failure of the run: the
  // automation mode still came to the end of its input, and that gives 0.
  EXPECT_EQ(failed.exitCode, 0) << failed.err;

  struct stat status {};
  ASSERT_EQ(::stat(log.c_str(), &status), 0);
  // Read and write for the owner, nothing for the group or others, and still so after a second run
  // has opened the file again to append.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  const std::string text = contents(log);
  // The port stands in it twice, once in the address asked for and once in the address reached.
  // The text is expected once for each of the first run's two attempts.
  const std::string exchange =
      "exchange with https://localhost:" + std::to_string(testing_support::endpointPort()) +
      "/drivers/auth: POST: reached 127.0.0.1 port " +
      std::to_string(testing_support::endpointPort());
  // Pieces of the log in the order they must appear, with any other text allowed between them.
  // Some stand here more than once, and each repeat has to be found again further on, which is how
  // the second run's lines are told from the first's.
  const std::vector<std::string> inOrder = {
      "installer-host ", " starts with the pane ", "the automation mode starts", exchange, "TLSv1.",
      "server certificate \"CN=localhost\" issued by \"CN=brelm-dev-service development CA\"",
      "HTTP 401, reply ", "0 redirects followed", "verdict: refused by the service", exchange,
      "HTTP 200, reply 15 bytes", "verdict: granted", "installer-host ends with exit status 0",
      // the second run, appended
      "the automation mode starts",
      "exchange with https://localhost:" + std::to_string(testing_support::endpointPort()) +
          "/drivers/auth: failed after ",
      "connection refused", "(libcurl: Failed to connect to localhost port",
      "verdict: Code 1 (no reply, or a reply that is not JSON)",
      "installer-host ends with exit status 0"};
  std::size_t at = 0;
  for (const auto& part : inOrder) {
    const std::size_t found = text.find(part, at);
    // This has to stop the test, not just note a failure: with npos, the sum below would wrap
    // round to a small position and the remaining searches would start from a meaningless place.
    ASSERT_NE(found, std::string::npos) << "no \"" << part << "\" after\n" << text.substr(0, at);
    // The next search starts behind this match, so a repeated piece cannot be satisfied by the
    // same text twice. Searching from 0 each time would let the first run's closing line pass for
    // the second's.
    at = found + part.size();
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // The pattern must match the whole line: "20" and eight more characters for the date, "T" and
    // eight for the time, three digits of milliseconds, "Z", one space and then a character that
    // is not a space. An empty line, or a message that broke over two lines, fails. The file of
    // --log therefore has no empty line between runs, unlike the member's own log.
    EXPECT_THAT(line, ::testing::MatchesRegex("20[0-9-]{8}T[0-9:]{8}\\.[0-9]{3}Z [^ ].*")) << line;
  }
  expectNoPassword(text);
}

TEST(InstallerHostLog, DashWritesTheLogToStandardError) {
  // Stored or not, the log says the same of the exchange: only the exit status differs.
  std::unique_ptr<testing_support::PrivateKeychain> keychain;
  if (testing_support::PrivateKeychain::available()) {
    keychain = std::make_unique<testing_support::PrivateKeychain>();
  }
  const testing_support::DevService service;
  ASSERT_TRUE(service.listening()) << service.failure();
  // The options come in the other order than in the test before, with --log ahead of the mode, and
  // neither order may matter.
  const HostRun run = runInstallerHost({"--log", "-", "--script"}, kRefusedThenGranted);
  // With no private keychain the granted login cannot be stored, and the run says so with status 3
  // although the exchange itself went well.
  EXPECT_EQ(run.exitCode, keychain ? 0 : 3) << run.err;
  // The "Z " in front is the end of the time stamp and the newline behind is the end of the line,
  // so the message must be exactly this verdict and nothing more.
  EXPECT_THAT(run.err, HasSubstr("Z verdict: refused by the service\n"));
  EXPECT_THAT(run.err, HasSubstr("Z verdict: granted\n"));
  expectNoPassword(run.err);
  // Standard output belongs to the answers of the automation mode, one JSON text a line. A log
  // line among them would break whatever reads those answers.
  for (const auto& answer : run.out) EXPECT_THAT(answer, Not(HasSubstr("verdict")));
}

// Said before any window opens or any event is read, in every mode: nothing but a regular file of
// the user's own takes the log. A FIFO without a reader would hold the installer for ever, one
// with a reader, or another user's file left open to all in a sticky folder, would hand them the
// log.
TEST(InstallerHostLog, AFileThatCannotBeOpenedIsAnErrorBeforeAnythingElse) {
  const TemporaryFolder folder;
  // A known content, compared again at the end: it shows that the symbolic link was refused and
  // not followed and written through.
  std::ofstream(folder.path() / "theirs") << "theirs\n";
  std::filesystem::create_symlink(folder.path() / "theirs", folder.path() / "link");
  ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((folder.path() / "read-fifo").c_str(), 0600), 0);
  // O_NONBLOCK lets this open return although nobody has the FIFO open for writing. The descriptor
  // stays open until the cases are done, so that an attempt to write to this FIFO would find a
  // reader and succeed at once if the installer did not look at the kind of file.
  const int reader = ::open((folder.path() / "read-fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  struct Case {
    std::filesystem::path path;
    const char* says;
  };
  // The first path lacks its parent folder: the expected error shows that --log does not make
  // folders on the way to its file.
  std::vector<Case> cases = {
      {folder.path() / "missing" / "installer.log", "No such file or directory"},
      {folder.path(), "Is a directory"},
      {folder.path() / "link", "is a symbolic link"},
      {folder.path() / "fifo", "is a FIFO"},
      {folder.path() / "read-fifo", "is a FIFO"},
      {"/dev/null", "is a device"},
  };
  const passwd* nobody = ::getpwnam("nobody");
  const auto sticky = folder.path() / "sticky";
  // Only root can give a file to another user, so this case is added just when the test runs as
  // root and the system has a user "nobody". Elsewhere the folder is never made, which the check
  // after the loop uses to tell.
  if (::geteuid() == 0 && nobody != nullptr) {
    // The modes are set with chmod after the folder and the file exist, because the mode given at
    // creation is narrowed by the umask. The folder needs the sticky bit and the file needs to be
    // writable by others, or the case would be refused for a simpler reason.
    std::filesystem::create_directory(sticky);
    ::chmod(sticky.c_str(), 01777);
    std::ofstream(sticky / "installer.log") << "theirs\n";
    ::chmod((sticky / "installer.log").c_str(), 0666);
    ASSERT_EQ(::chown((sticky / "installer.log").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    // The kernel's own guard in sticky folders (fs.protected_regular) may refuse it first.
    cases.push_back({sticky / "installer.log", ""});
  }
  for (const auto& c : cases) {
    for (const char* mode : {"--script", "--terminal", "--desktop"}) {
      // One event is waiting and there is no display to open a window on. An installer that
      // started its mode before opening the log would answer the event or complain of the display,
      // and either would show in the checks below.
      const HostRun run = runInstallerHost({mode, "--log", c.path.string()}, {{{"do", "continue"}}},
                                           {"DISPLAY=", "WAYLAND_DISPLAY="});
      // Status 2 is also what the tests expect for options that do not go together: the command
      // line cannot be carried out as given.
      EXPECT_EQ(run.exitCode, 2) << mode << " " << c.path;
      EXPECT_THAT(run.err, HasSubstr("installer-host: "));
      if (*c.says == '\0') {
        EXPECT_THAT(run.err, ::testing::AnyOf(HasSubstr("belongs to another user"),
                                              HasSubstr("Permission denied")))
            << mode << " " << c.path;
      } else {
        EXPECT_THAT(run.err, HasSubstr(c.says)) << mode << " " << c.path;
      }
      EXPECT_THAT(run.out, IsEmpty()) << mode;
    }
  }
  ::close(reader);
  EXPECT_EQ(contents(folder.path() / "theirs"), "theirs\n");
  // The folder is there only if the case of the other user's file was set up above. Its content
  // must be as it was, neither appended to nor emptied.
  if (std::filesystem::exists(sticky)) {
    EXPECT_EQ(contents(sticky / "installer.log"), "theirs\n");
  }
  const HostRun noFile = runInstallerHost({"--script", "--log"}, {});
  EXPECT_EQ(noFile.exitCode, 2);
  EXPECT_THAT(noFile.err, HasSubstr("--log needs a file"));
}

// Gives the last line that is not empty, without its newline. For "a\nbc\n\n" the last other
// character is at 3 and the newline before it at 1, so the result is the 2 characters from
// position 2, "bc". A text that is empty or holds nothing but newlines gives an empty string.
std::string lastLine(const std::string& text) {
  const auto end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const auto start = text.rfind('\n', end);
  // With a single line there is no newline before it and start is npos, the largest value of its
  // unsigned type. Then end - start wraps round to end + 1, which is the length wanted: for
  // "bc\n", end is 1 and the length 2.
  return text.substr(start == std::string::npos ? 0 : start + 1, end - start);
}

// Every run keeps the lines of --log in the member's own log too, a run after another, whether
// --log is given or not; a state folder that cannot be used is said and the installer goes on.
TEST(InstallerHostLog, EveryRunKeepsItsLinesInTheMembersOwnLog) {
  std::unique_ptr<testing_support::PrivateKeychain> keychain;
  if (testing_support::PrivateKeychain::available()) {
    keychain = std::make_unique<testing_support::PrivateKeychain>();
  }
  const TemporaryFolder folder;
  // The state folder is named but not made: the first run has to create it and the program's
  // folder inside it, and the modes checked further down are those it chose itself.
  const std::string stateHome = "XDG_STATE_HOME=" + (folder.path() / "state").string();
  const auto own = folder.path() / "state" / "brelm-printers" / "installer-host.log";
  const auto chosen = folder.path() / "chosen.log";
  const testing_support::DevService service;
  ASSERT_TRUE(service.listening()) << service.failure();
  const HostRun first =
      runInstallerHost({"--script", "--log", chosen.string()}, kRefusedThenGranted, {stateHome});
  EXPECT_EQ(first.exitCode, keychain ? 0 : 3) << first.err;
  // Equal to the byte, time stamps included, so a line must carry one and the same time into both
  // logs.
  EXPECT_EQ(contents(own), contents(chosen)) << "the same lines in both";
  EXPECT_THAT(contents(own), HasSubstr("verdict: granted\n"));
  expectNoPassword(contents(own));
  struct stat status {};
  ASSERT_EQ(::stat(own.c_str(), &status), 0);
  // The mask is 07777 here, which asks that the set-user-ID, set-group-ID and sticky bits are
  // clear as well, for the file and below for its folder.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat(own.parent_path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);

  // This run has no --log, so the chosen file does not grow and still holds exactly the first
  // run's lines. That makes it the measure for the beginning of the member's own log.
  const HostRun second = runInstallerHost({"--script"}, kRefusedThenGranted, {stateHome});
  EXPECT_EQ(second.exitCode, keychain ? 0 : 3) << second.err;
  const std::string both = contents(own);
  // The extra character in the length is the empty line's newline. The assertion also protects the
  // next check: once it holds, the text is at least that long, and substr from that position
  // cannot throw.
  ASSERT_EQ(both.substr(0, contents(chosen).size() + 1), contents(chosen) + "\n")
      << "the second run after an empty line";
  EXPECT_THAT(both.substr(contents(chosen).size() + 1), HasSubstr("verdict: granted\n"));

  // Someone else's folder in its place: refused, said, and the installer runs on.
  const std::size_t chosenBefore = contents(chosen).size();
  std::filesystem::remove_all(own.parent_path());
  std::filesystem::create_directory(folder.path() / "elsewhere");
  // The link leads to a real, empty folder that the installer could write in. If it followed the
  // link the log would appear there, so that folder staying empty is the proof that it did not.
  std::filesystem::create_directory_symlink(folder.path() / "elsewhere", own.parent_path());
  const HostRun refused =
      runInstallerHost({"--script", "--log", chosen.string()}, kRefusedThenGranted, {stateHome});
  EXPECT_EQ(refused.exitCode, keychain ? 0 : 3) << refused.err;
  EXPECT_THAT(refused.err, HasSubstr("this run's log is not kept: the folder "));
  EXPECT_THAT(refused.err, HasSubstr("is a symbolic link"));
  EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "elsewhere"));
  EXPECT_THAT(contents(chosen).substr(chosenBefore),
              HasSubstr("installer-host ends with exit status"))
      << "--log is still written";
}

// The summary of the window in a terminal names the member's log, however long its path, with
// the window's rows grown to hold it: the buttons stay clear of the text and take a click.
TEST(InstallerHostLog, TheTerminalWindowsSummarySaysWhereTheLogIs) {
  // The summary with the log's place comes after a login that was granted and stored, so without a
  // keychain the window would not get that far.
  if (!testing_support::PrivateKeychain::available()) GTEST_SKIP() << "no keychain to store in";
  const testing_support::PrivateKeychain keychain;
  const testing_support::DevService service;
  ASSERT_TRUE(service.listening()) << service.failure();
  const TemporaryFolder folder;
  // A single folder name of 120 characters is within what common file systems allow for one name,
  // and long enough that the path needs more room than the summary would otherwise take.
  const auto state = folder.path() / std::string(120, 's');
  testing_support::TmuxSession::Options options;
  // The session is told both places by name: the state folder for the log and the record, and the
  // private keychain's bus, so that the login is stored there and not in the keychain of whoever
  // runs the tests.
  options.environment = {"XDG_STATE_HOME=" + state.string(),
                         "DBUS_SESSION_BUS_ADDRESS=" + keychain.busAddress()};
  testing_support::TmuxSession window(
      {INSTALLER_HOST_PROGRAM, "--terminal", "--plugin", PANE_BUNDLE}, options);
  // Finds the text on the screen and clicks one cell to the right of its start, inside the label.
  // The assertion leaves only this lambda, not the test, so a button that is not found is reported
  // here and the check after the click then fails too.
  const auto clickOn = [&window](const std::string& text) {
    const auto cell = window.locate(text);
    ASSERT_TRUE(cell.has_value()) << text << " is not on the screen:\n" << window.screen();
    window.click(cell->column + 1, cell->row);
  };
  ASSERT_TRUE(window.waitFor("Continue"));
  clickOn("Continue");
  // Keys typed before this page is drawn would go to the page before it, so each step waits for
  // the text of the next page.
  ASSERT_TRUE(window.waitFor("BRELM login:")) << window.screen();
  window.type("alice");
  window.press({"Tab"});
  window.type("wonderland");
  clickOn("Continue");
  ASSERT_TRUE(window.waitFor("The installer's log, for your administrator:")) << window.screen();
  // The file's name is the end of the path, so finding it shows that the long path was not cut off
  // before its end.
  EXPECT_TRUE(window.waitFor("installer-host.log")) << window.screen();
  clickOn("Close");
  EXPECT_EQ(window.exitStatus(), "0") << window.screen();
  // Closed from the summary: the start at login stops.
  EXPECT_THAT(contents(state / "brelm-printers/first-login"),
              ::testing::MatchesRegex("closed-from-summary 20[0-9-]{8}T[0-9:]{8}\\.[0-9]{3}Z\n"));
}

// --help says where the member's log is, in the member's language, without making anything.
TEST(InstallerHostLog, HelpSaysWhereTheMembersLogIsInEachLanguage) {
  const TemporaryFolder folder;
  const std::string path = (folder.path() / "brelm-printers/installer-host.log").string();
  // A language and what the help must say in it, with the full path inside the sentence. The path
  // must follow XDG_STATE_HOME and stay the same in each translation.
  struct Case {
    const char* language;
    std::string says;
  };
  const Case cases[] = {
      {"en", "The log of every run is kept in " + path + " (the last runs, up to 512 KiB)."},
      {"fr", "Le journal de chaque exécution est conservé dans " + path},
      {"de", "Das Protokoll jedes Laufs wird in " + path + " aufbewahrt"},
  };
  for (const auto& c : cases) {
    // Started without runInstallerHost, which would add a bundle: --help has to answer with no
    // --plugin given.
    ChildProcess help(
        {INSTALLER_HOST_PROGRAM, "--help"},
        {"XDG_STATE_HOME=" + folder.path().string(), std::string("LANGUAGE=") + c.language});
    std::string out;
    while (const auto line = help.readLine(10s)) out += *line + "\n";
    EXPECT_EQ(help.exitCode(10s), 0) << c.language;
    EXPECT_THAT(out, HasSubstr(c.says)) << c.language;
  }
  // The path printed lies in this folder, so an empty folder shows that naming the log created
  // neither the file nor the folder for it.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// However the automation mode ends, by its input, its \"quit\" or a quit signal, the last line of
// both logs says so.
TEST(InstallerHostLog, EveryWayOutOfTheAutomationModeLeavesAClosingLine) {
  // One way to end: the events to send first, then a signal, or 0 for closing the input instead,
  // and the end of the line that both logs must finish with.
  struct Case {
    const char* what;
    std::vector<nlohmann::json> events;
    int signal;
    const char* lastLineEnds;
  };
  const Case cases[] = {
      {"the end of the input", {{{"do", "continue"}}}, 0, "installer-host ends with exit status 0"},
      {"quit",
       {{{"do", "continue"}}, {{"do", "quit"}}},
       0,
       "installer-host ends with exit status 0"},
      {"SIGTERM", {{{"do", "continue"}}}, SIGTERM, "installer-host ends by signal SIGTERM"},
      {"SIGINT", {{{"do", "continue"}}}, SIGINT, "installer-host ends by signal SIGINT"},
      {"SIGHUP", {{{"do", "continue"}}}, SIGHUP, "installer-host ends by signal SIGHUP"},
      {"SIGQUIT", {{{"do", "continue"}}}, SIGQUIT, "installer-host ends by signal SIGQUIT"},
  };
  for (const auto& c : cases) {
    const TemporaryFolder folder;
    const auto chosen = folder.path() / "chosen.log";
    ChildProcess process(
        {INSTALLER_HOST_PROGRAM, "--plugin", PANE_BUNDLE, "--script", "--log", chosen.string()},
        {"XDG_STATE_HOME=" + (folder.path() / "state").string()});
    for (const auto& event : c.events) {
      process.writeInput(event.dump() + "\n");
      // Waiting for the answer to each event makes sure that the program has opened its logs and
      // is in the automation mode before the signal comes. A signal sent right after the start
      // could end it before there is a log to close.
      ASSERT_TRUE(process.readLine(30s).has_value()) << c.what;
    }
    if (c.signal != 0) {
      process.signal(c.signal);
    } else {
      process.closeInput();
    }
    // The raw wait status is needed and not an exit code, since only it tells a process that
    // exited from one that a signal ended.
    const auto status = process.waitForExit(30s);
    ASSERT_TRUE(status.has_value()) << c.what;
    if (c.signal != 0) {
      // The signal itself must be the cause of death, as a shell or a service manager expects to
      // see. A handler that wrote its line and then called exit with 128 + 15 = 143 would fail
      // here.
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal)
          << c.what << ": ended as the signal ends a program";
    }
    // Both the chosen file and the member's own log are checked, because each has to get the
    // closing line, also when it is written on the way out of a signal.
    for (const auto& log : {chosen, folder.path() / "state/brelm-printers/installer-host.log"}) {
      EXPECT_THAT(lastLine(contents(log)),
                  ::testing::MatchesRegex("20[0-9-]{8}T[0-9:]{8}\\.[0-9]{3}Z " +
                                          std::string(c.lastLineEnds)))
          << c.what << " in " << log;
    }
  }
}

// The window in a terminal ends through the toolkit, or from a signal handler while the exchange
// holds it: each way still leaves the closing line.
TEST(InstallerHostLog, EveryWayOutOfTheTerminalWindowLeavesAClosingLine) {
  // Either a key or a signal ends the window: a null key is not pressed and a signal of 0 is not
  // sent. duringTheExchange decides whether the window is first brought to the point where it
  // waits for the service.
  struct Case {
    const char* what;
    bool duringTheExchange;
    const char* key;
    int signal;
    const char* lastLineEnds;
  };
  // Leaving the window with Ctrl-Q gives status 1, whereas the "quit" event of the automation mode
  // gives 0.
  const Case cases[] = {
      {"Ctrl-Q", false, "C-q", 0, "installer-host ends with exit status 1"},
      {"SIGTERM", false, nullptr, SIGTERM, "installer-host ends by signal SIGTERM"},
      {"SIGHUP", false, nullptr, SIGHUP, "installer-host ends by signal SIGHUP"},
      {"SIGTERM during the exchange", true, nullptr, SIGTERM,
       "installer-host ends by signal SIGTERM"},
  };
  // Port 0 asks the system for any free port. The endpoint's own port must stay free, because the
  // relay takes it in the case that needs the exchange to hang, and passes to the port the service
  // got.
  const testing_support::DevService service(0);
  ASSERT_TRUE(service.listening()) << service.failure();
  for (const auto& c : cases) {
    const TemporaryFolder folder;
    // Declared before the window and so destroyed after it: the relay outlasts the program that is
    // connected to it. The cases that end on the first page need no connection and leave it empty.
    std::optional<testing_support::HeldRelay> relay;
    if (c.duringTheExchange) relay.emplace(testing_support::endpointPort(), service.port());
    testing_support::TmuxSession::Options options;
    options.environment = {"XDG_STATE_HOME=" + folder.path().string()};
    testing_support::TmuxSession window(
        {INSTALLER_HOST_PROGRAM, "--terminal", "--plugin", PANE_BUNDLE}, options);
    ASSERT_TRUE(window.waitFor("BRELM Account")) << c.what;
    if (c.duringTheExchange) {
      window.press({"Enter"});
      ASSERT_TRUE(window.waitFor("BRELM login:")) << window.screen();
      window.type("alice");
      window.press({"Enter"});
      window.type("pw");
      window.press({"Enter"});
      // The signal may only be sent once this text is up, or it would reach the window while it is
      // idle and the case would be the same as the plain SIGTERM one. The password does not
      // matter, since no verdict is awaited.
      ASSERT_TRUE(window.waitFor("Loading...")) << window.screen();
    }
    if (c.key != nullptr) window.press({c.key});
    if (c.signal != 0) {
      // The signal goes to the installer itself and not to tmux, whose end would reach the program
      // in another way.
      const auto pid = window.programPid();
      ASSERT_TRUE(pid.has_value()) << c.what;
      ::kill(*pid, c.signal);
    }
    // Asking for the exit status waits for the program's end. The log is read only after that,
    // when its last line is final.
    ASSERT_TRUE(window.exitStatus().has_value()) << c.what;
    EXPECT_THAT(lastLine(contents(folder.path() / "brelm-printers/installer-host.log")),
                ::testing::EndsWith(c.lastLineEnds))
        << c.what;
  }
}

// The graphical window takes the quit signals over while it runs and closes itself first: each
// still ends the logs with its closing line (SIGQUIT, which the window leaves alone, too).
TEST(InstallerHostLog, EveryQuitSignalToTheGraphicalWindowLeavesAClosingLine) {
  const std::string xvfb = testing_support::findOnPath("Xvfb");
  const std::string xdotool = testing_support::findOnPath("xdotool");
  if (xvfb.empty() || xdotool.empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  // With -displayfd 1 the server picks a free display number itself and writes it to its standard
  // output once it is ready, so parallel tests do not collide and no waiting is needed. -noreset
  // keeps it from resetting each time its last client leaves, as happens between the searches and
  // between the four installers.
  ChildProcess server(
      {xvfb, "-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "1024x768x24"});
  const auto number = server.readLine(10s);
  ASSERT_TRUE(number.has_value()) << "Xvfb did not start";
  // The server prints the bare number: "5" becomes the display ":5".
  const std::string display = ":" + *number;
  for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"},
                                     std::pair{SIGHUP, "SIGHUP"}, std::pair{SIGQUIT, "SIGQUIT"}}) {
    const TemporaryFolder folder;
    // The Wayland display and Qt's platform setting are emptied so that neither the tester's own
    // session nor an offscreen platform set for other tests draws the window away from the virtual
    // display, where xdotool looks for it.
    std::vector<std::string> environment = {
        "DISPLAY=" + display,
        "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "XDG_STATE_HOME=" + folder.path().string()};
    // Under AddressSanitizer the X keyboard library's strndup of a keymap name that is not
    // NUL-terminated within its length (which strndup allows) counts as an overflow, and the
    // leak check stops Qt's threads at exit: both off for this program on a real display, as in
    // the window's own tests there.
    if (const char* sanitizer = std::getenv("ASAN_OPTIONS")) {
      // Put behind the options already set, because AddressSanitizer lets a later setting of the
      // same option win.
      environment.push_back(std::string("ASAN_OPTIONS=") + sanitizer +
                            ":strict_string_checks=0:detect_leaks=0");
    }
    ChildProcess installer({INSTALLER_HOST_PROGRAM, "--desktop", "--plugin", PANE_BUNDLE},
                           environment);
    bool mapped = false;
    // Up to 300 tries with 100 ms between them, so at least 30 seconds before giving up. A search
    // that prints a line has found a visible window of that name; one that prints nothing means
    // that the window is not up yet.
    for (int i = 0; i < 300 && !mapped; ++i) {
      ChildProcess search(
          {xdotool, "search", "--onlyvisible", "--name", "BRELM Printers Installer"},
          {"DISPLAY=" + display});
      search.closeInput();
      mapped = search.readLine(5s).has_value();
      search.waitForExit(5s);
      if (!mapped) std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(mapped) << name << ": no window; " << installer.errorOutput();
    // Sent only once the window is visible, when it has taken the quit signals over. Sent earlier,
    // the signal would test the start of the program and not the window.
    installer.signal(signal);
    const auto status = installer.waitForExit(30s);
    ASSERT_TRUE(status.has_value()) << name;
    // Although the window closes in good order first, the process must still end by the signal and
    // not with an ordinary exit status.
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << name;
    EXPECT_THAT(lastLine(contents(folder.path() / "brelm-printers/installer-host.log")),
                ::testing::EndsWith(std::string("installer-host ends by signal ") + name));
  }
  server.signal(SIGTERM);
  server.waitForExit();
}

// The start at login (the package's autostart entry): the installer shows until the member has
// once closed it from the summary or quit it, never to a member whose keychain already holds the
// item, and the menu's entry shows it whatever the record says.
TEST(InstallerHostFirstLogin, ShowsUntilClosedOrQuitAndNeverToAMemberWithAnItem) {
  if (!testing_support::PrivateKeychain::available()) GTEST_SKIP() << "no keychain to ask";
  const testing_support::PrivateKeychain keychain;
  const TemporaryFolder folder;
  const auto own = folder.path() / "brelm-printers" / "installer-host.log";
  // Starts the installer in a new terminal with the same state folder and keychain each time, so
  // the record and the log of one opening are there for the next. The blocks in braces below end
  // one session before the next step looks at or changes those files.
  const auto open = [&](std::vector<std::string> arguments) {
    testing_support::TmuxSession::Options options;
    options.environment = {"XDG_STATE_HOME=" + folder.path().string(),
                           "DBUS_SESSION_BUS_ADDRESS=" + keychain.busAddress()};
    arguments.insert(arguments.begin(),
                     {INSTALLER_HOST_PROGRAM, "--terminal", "--plugin", PANE_BUNDLE});
    return std::make_unique<testing_support::TmuxSession>(arguments, options);
  };
  {
    auto window = open({"--first-login"});
    ASSERT_TRUE(window->waitFor("BRELM Account")) << "shown at the first login";
    window->press({"C-q"});
    EXPECT_EQ(window->exitStatus(), "1");
  }
  // The record holds one word for how the member was done with the installer and the time.
  // Quitting gives "quit", while closing from the summary gives "closed-from-summary".
  EXPECT_THAT(contents(folder.path() / "brelm-printers/first-login"),
              ::testing::MatchesRegex("quit 20[0-9-]{8}T[0-9:]{8}\\.[0-9]{3}Z\n"));
  EXPECT_THAT(contents(own), HasSubstr("first login: the installer shows: the member has not yet"));
  EXPECT_THAT(contents(own), HasSubstr("first login: the member quit the installer; it no longer"));
  {
    auto window = open({"--first-login"});
    // Status 0 without a key pressed: the installer found the record and left by itself. A window
    // that showed would have stayed open.
    EXPECT_EQ(window->exitStatus(), "0") << window->screen();
  }
  EXPECT_THAT(
      contents(own),
      HasSubstr("first login: the installer does not show: the member quit the installer at "));
  {
    auto window = open({});
    EXPECT_TRUE(window->waitFor("BRELM Account")) << "the menu's entry shows it every time";
    window->press({"C-q"});
    EXPECT_EQ(window->exitStatus(), "1");
  }

  // A member with the item from before, and no record: not asked, and nothing recorded.
  std::filesystem::remove(folder.path() / "brelm-printers/first-login");
  // The password goes to the tool through its input, behind a -w without a value, and not among
  // the arguments. The label is the part that counts: it is what the installer's log names as
  // already there.
  ASSERT_EQ(testing_support::runProgram(std::string(build_settings::keychainToolPath),
                                        {"add-internet-password", "-a", "alice", "-l",
                                         "WENDIXPRINTER", "-s", "198.51.100.7", "-w"},
                                        "wonderland\n")
                .exitStatus,
            0);
  {
    auto window = open({"--first-login"});
    EXPECT_EQ(window->exitStatus(), "0") << window->screen();
  }
  EXPECT_THAT(contents(own),
              HasSubstr("the keychain already holds an item labelled \"WENDIXPRINTER\""));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "brelm-printers/first-login"));

  // The two options contradict each other, since the automation mode shows no window. It is
  // refused as a wrong command line before any record or keychain is looked at by this test.
  const HostRun mixed = runInstallerHost({"--first-login", "--script"}, {});
  EXPECT_EQ(mixed.exitCode, 2);
  EXPECT_THAT(mixed.err, HasSubstr("--first-login shows a window"));
}

TEST(InstallerHostCheckService, TrustsTheServiceWithItsAuthority) {
  const testing_support::DevService service;
  ASSERT_TRUE(service.listening()) << service.failure();
  const HostRun run = runInstallerHost({"--check-service"}, {});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string out;
  for (const auto& line : run.out) out += line + "\n";
  EXPECT_THAT(out, HasSubstr("  address reached: 127.0.0.1 port " +
                             std::to_string(testing_support::endpointPort()) + "\n"));
  EXPECT_THAT(out, HasSubstr("  TLS: TLSv1."));
  // One text over four lines checks their order too, and that nothing stands between them. It
  // stops after "20" because the rest of the date depends on when the certificate was made.
  EXPECT_THAT(out, HasSubstr("    subject: CN=localhost\n"
                             "    issuer: CN=brelm-dev-service development CA\n"
                             "    names: DNS:localhost, IP:127.0.0.1\n"
                             "    expires: 20"));
  EXPECT_THAT(out, HasSubstr(", TLS handshake done "));
  EXPECT_THAT(out, ::testing::EndsWith("The endpoint answered and is trusted.\n"));
}

TEST(InstallerHostCheckService, RefusesAnotherAuthorityOrNothingListeningSayingWhy) {
  const TemporaryFolder folder;
  // The certificate carries the right names, so the name check has nothing to object to and the
  // unknown authority is the only reason left for refusing it.
  const auto stranger = testing_support::makeTestCertificates({"localhost", "127.0.0.1"});
  std::ofstream(folder.path() / "server.pem") << stranger.serverCertificatePem;
  std::ofstream(folder.path() / "server.key") << stranger.serverKeyPem;
  {
    const testing_support::DevService service(testing_support::endpointPort(),
                                              folder.path() / "server.pem",
                                              folder.path() / "server.key");
    ASSERT_TRUE(service.listening()) << service.failure();
    const HostRun run = runInstallerHost({"--check-service"}, {});
    EXPECT_EQ(run.exitCode, 1);
    // back() on an empty list is undefined, so a run without output has to stop the test here.
    ASSERT_FALSE(run.out.empty());
    EXPECT_THAT(run.out.back(),
                HasSubstr("The endpoint cannot be used: certificate not trusted (OpenSSL verify "
                          "result 20: unable to get local issuer certificate)"));
  }
  // The block above has ended its service, so the endpoint's port is closed and the same command
  // now meets a refused connection.
  const HostRun nothing = runInstallerHost({"--check-service"}, {});
  EXPECT_EQ(nothing.exitCode, 1);
  ASSERT_FALSE(nothing.out.empty());
  EXPECT_THAT(nothing.out.back(), HasSubstr("The endpoint cannot be used: connection refused"));

  // A bundle of another make, without a check of its own.
  ChildProcess other({INSTALLER_HOST_PROGRAM, "--plugin", STALLING_PANE_BUNDLE, "--check-service"});
  EXPECT_EQ(other.exitCode(30s), 1);
  EXPECT_THAT(other.errorOutput(), HasSubstr("has no check of its service"));

  const HostRun mixed = runInstallerHost({"--check-service", "--script"}, {});
  EXPECT_EQ(mixed.exitCode, 2);
  EXPECT_THAT(mixed.err, HasSubstr("--check-service runs no installer"));
}

// Each line gets its newline back, the last one too, so that tests can look for texts over several
// lines and for an ending with "\n". No lines give an empty text.
std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// A server certificate of an authority the bundle does not trust, followed by an extra certificate
// of the server's choosing whose names would set the terminal's title, clear it, break its lines
// and turn its text around.
struct UntrustedChain {
  explicit UntrustedChain(const std::filesystem::path& folder) {
    const auto stranger = testing_support::makeTestCertificates({"localhost", "127.0.0.1"});
    const auto extra = testing_support::makeTestCertificates(
        {"\x1B]0;owned\x07", "x\x1B[2J.example", "a\u2028b\u202Ec.example"});
    certificate = folder / "chain.pem";
    key = folder / "server.key";
    // The order in the file matters: the server's own certificate has to come first, since the key
    // belongs to it, and what follows is sent along as the rest of the chain. The extra
    // certificate signs nothing in it.
    std::ofstream(certificate) << stranger.serverCertificatePem << extra.serverCertificatePem;
    std::ofstream(key) << stranger.serverKeyPem;
  }
  std::filesystem::path certificate, key;
};

// The characters are searched for as they would reach the terminal: the escape and the bell as
// single bytes, the line separator and the right-to-left override in UTF-8.
void expectNothingRaw(const std::string& out) {
  for (const std::string raw : {"\x1B", "\x07", "\u2028", "\u202E"}) {
    EXPECT_THAT(out, Not(HasSubstr(raw))) << "a text of the server's reached the terminal raw";
  }
}

// The chain an untrusted server presented is the first thing its administrator needs: shown in
// full, the extra certificates included, with every text of the server's made harmless.
TEST(InstallerHostCheckService, ShowsTheChainAnUntrustedServerPresentedWithItsTextsMadeHarmless) {
  const TemporaryFolder folder;
  const UntrustedChain chain(folder.path());
  const testing_support::DevService service(testing_support::endpointPort(),
                                            chain.certificate.string(), chain.key.string());
  ASSERT_TRUE(service.listening()) << service.failure();
  // Both with and without --probe, because the refusal must come before the request: the probe is
  // then reported as not sent, and the chain and the closing sentence stay the same.
  for (const bool probe : {false, true}) {
    const HostRun run =
        runInstallerHost(probe ? std::vector<std::string>{"--check-service", "--probe"}
                               : std::vector<std::string>{"--check-service"},
                         {});
    EXPECT_EQ(run.exitCode, 1);
    const std::string out = joinedLines(run.out);
    EXPECT_THAT(out, HasSubstr("  the certificates the server presented, not accepted:\n"
                               "  certificate 1 (the server's):\n"
                               "    subject: CN=localhost\n"
                               "    issuer: CN=BRELM test authority\n"
                               "    names: DNS:localhost, IP:127.0.0.1\n"));
    // OpenSSL's own escapes in a subject's controls; the names come raw, shown as the log does.
    EXPECT_THAT(out, HasSubstr("  certificate 2:\n    subject: CN=\"\\1B]0;owned\\07\"\n"));
    // Control characters are shown by their pictures, U+2400 plus the code: 0x1B becomes U+241B
    // and 0x07 becomes U+2407. The line separator and the override have no such picture and become
    // U+FFFD.
    EXPECT_THAT(out, HasSubstr("    names: DNS:\u241B]0;owned\u2407, DNS:x\u241B[2J.example, "
                               "DNS:a\uFFFDb\uFFFDc.example\n"));
    // The connection was made and only the certificate failed, so the times must not claim that
    // connecting was never reached.
    EXPECT_THAT(out, Not(HasSubstr("connected not reached")));
    EXPECT_THAT(out, HasSubstr(probe ? "  probe: not sent, since the endpoint cannot be used\n"
                                     : "(connection only: no request is sent)\n"));
    EXPECT_THAT(out, ::testing::EndsWith("The endpoint cannot be used: certificate not trusted "
                                         "(OpenSSL verify result 20: unable to get local issuer "
                                         "certificate) (libcurl: SSL certificate problem: unable "
                                         "to get local issuer certificate)\n"));
    expectNothingRaw(out);
  }
}

// The probe's answer tells a token the service takes from one it refuses: the same request, to
// the service built with the pane's multiplier and to one built with another.
TEST(InstallerHostCheckService, ProbesTheServicesAnswerToTheToken) {
  // Without a multiplier the service keeps the one it was built with, which is the pane's. The
  // reply is the JSON text that tells the two services apart.
  struct Case {
    const char* what;
    std::optional<std::int64_t> multiplier;
    const char* reply;
  };
  const Case cases[] = {
      {"the pane's multiplier", std::nullopt, R"({"message":"Invalid login or password"})"},
      {"another multiplier", 104729, R"({"message":"Invalid token"})"},
  };
  for (const auto& c : cases) {
    // The certificate and key are the development ones, spelled out only because the multiplier
    // comes after them in the list of arguments.
    const testing_support::DevService service(testing_support::endpointPort(),
                                              DEV_PKI_DIR "/server.pem", DEV_PKI_DIR "/server.key",
                                              c.multiplier);
    ASSERT_TRUE(service.listening()) << service.failure();
    const HostRun run = runInstallerHost({"--check-service", "--probe"}, {});
    // Status 0 even where the token is refused: the check is about reaching and trusting the
    // endpoint, and the probe's reply is there for the administrator to read.
    EXPECT_EQ(run.exitCode, 0) << c.what << run.err;
    const std::string out = joinedLines(run.out);
    EXPECT_THAT(out, HasSubstr("  probe: one verification request as login "
                               "\"installer-host-check@invalid\", which no member can have"))
        << c.what;
    EXPECT_THAT(out, HasSubstr(std::string("    the service's reply: ") + c.reply + "\n"))
        << c.what;
    EXPECT_THAT(out, ::testing::EndsWith("The endpoint answered and is trusted.\n")) << c.what;

    const HostRun json = runInstallerHost({"--check-service", "--probe", "--json"}, {});
    EXPECT_EQ(json.exitCode, 0) << c.what;
    const auto object = nlohmann::json::parse(joinedLines(json.out));
    EXPECT_EQ(object["probe"]["reply"], c.reply) << c.what;
    // False in both cases, since the login is one that no member has. A script has to read the
    // reply to tell a refused token from a refused login.
    EXPECT_EQ(object["probe"]["granted"], false) << c.what;
  }
}

// What a script reads: one JSON object, whether the service is trusted, untrusted or silent, and
// the exit status of the check in lines.
TEST(InstallerHostCheckService, PrintsOneJsonObjectTrustedUntrustedOrSilent) {
  const TemporaryFolder folder;
  const UntrustedChain chain(folder.path());
  const std::string url =
      "https://localhost:" + std::to_string(testing_support::endpointPort()) + "/drivers/auth";
  // No certificates means the service's own development ones. listening says whether a service is
  // started at all, and status is the exit status expected.
  struct Case {
    const char* what;
    std::optional<UntrustedChain> certificates;
    bool listening;
    int status;
  };
  const Case cases[] = {
      {"trusted", std::nullopt, true, 0},
      {"untrusted", chain, true, 1},
      {"silent", std::nullopt, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew in each round and destroyed at its end, so the port is free again for the next
    // service and closed for the silent case.
    std::optional<testing_support::DevService> service;
    if (c.listening && c.certificates) {
      service.emplace(testing_support::endpointPort(), c.certificates->certificate.string(),
                      c.certificates->key.string());
    } else if (c.listening) {
      service.emplace();
    }
    if (service) {
      ASSERT_TRUE(service->listening()) << service->failure();
    }
    const HostRun run = runInstallerHost({"--check-service", "--json"}, {});
    EXPECT_EQ(run.exitCode, c.status) << run.err;
    const std::string out = joinedLines(run.out);
    for (const char byte : out) {
      // Nothing but newlines and printable ASCII, 0x20 to 0x7E, may be printed, so a server's text
      // cannot act on a terminal from here either. Bytes of UTF-8 fail whether char is signed,
      // where they are negative, or unsigned, where they are above 0x7E.
      ASSERT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7F)) << "byte " << int(byte);
    }
    // parse throws if anything but white space follows the first value, so this also proves that
    // there is one object and no other line.
    const auto object = nlohmann::json::parse(out);
    EXPECT_EQ(object["endpoint"], url);
    EXPECT_EQ(object["trusted"], c.status == 0);
    // The key is there with the value null when no probe was asked for. The object is const, so
    // looking up a key cannot add it.
    EXPECT_EQ(object["probe"], nullptr);
    // An untrusted service still has an address and a TLS version, as both are known before its
    // certificate is refused. Only the silent one has neither.
    EXPECT_EQ(object["address"].is_string(), c.listening);
    EXPECT_EQ(object["tls_version"].is_string(), c.listening);
    // A number even for the silent service: the name was resolved before the connection was
    // refused.
    EXPECT_TRUE(object["times_ms"]["name_resolved"].is_number());
    if (!c.listening) {
      EXPECT_EQ(object["certificates"], nlohmann::json::array());
      EXPECT_THAT(object["failure"].get<std::string>(), HasSubstr("connection refused"));
      continue;
    }
    // The chain file holds two certificates and both are listed. The trusted service presents only
    // its own, without the authority that signed it.
    ASSERT_EQ(object["certificates"].size(), c.certificates ? 2u : 1u);
    const auto& server = object["certificates"][0];
    EXPECT_EQ(server["subject"], "CN=localhost");
    EXPECT_EQ(server["names"], nlohmann::json::array({"DNS:localhost", "IP:127.0.0.1"}));
    EXPECT_TRUE(server["days_left"].is_number_integer());
    EXPECT_THAT(server["expires"].get<std::string>(),
                ::testing::MatchesRegex("20[0-9]{2}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z"));
    if (c.certificates) {
      EXPECT_EQ(server["issuer"], "CN=BRELM test authority");
      // Here the names are exact and not replaced by pictures as in the lines for people: the JSON
      // escapes keep the output harmless, and a script gets back what the certificate really says.
      EXPECT_EQ(object["certificates"][1]["names"],
                nlohmann::json::array({"DNS:\x1B]0;owned\x07", "DNS:x\x1B[2J.example",
                                       "DNS:a\u2028b\u202Ec.example"}))
          << "the exact names, read back from their escapes";
      // The handshake broke off at the certificate, so it has no time of completion.
      EXPECT_EQ(object["times_ms"]["tls_handshake_done"], nullptr);
    } else {
      EXPECT_EQ(server["issuer"], "CN=brelm-dev-service development CA");
      EXPECT_EQ(object["failure"], nullptr);
      EXPECT_TRUE(object["times_ms"]["tls_handshake_done"].is_number());
    }
  }
  // --json alone is refused with status 2, since it only changes how the check prints.
  const HostRun alone = runInstallerHost({"--json"}, {});
  EXPECT_EQ(alone.exitCode, 2);
  EXPECT_THAT(alone.err, HasSubstr("--probe and --json go with --check-service"));
}

// The settings an administrator checks after a build, the certificate authority read from what
// was compiled in; the token multiplier never, in any form.
TEST(InstallerHostVersion, GivesTheBuiltInSettingsAndNeverTheTokenMultiplier) {
  // Run without a bundle, like --help: the settings come from the program itself.
  ChildProcess version({INSTALLER_HOST_PROGRAM, "--version"});
  std::string out;
  while (const auto line = version.readLine(30s)) out += *line + "\n";
  EXPECT_EQ(version.exitCode(30s), 0) << version.errorOutput();
  EXPECT_THAT(out, ::testing::StartsWith("installer-host "));
  // The newline in front ties each of these names to the beginning of a line.
  EXPECT_THAT(out, HasSubstr("\nendpoint: https://localhost:"));
  EXPECT_THAT(out, HasSubstr("\nhelp page: https://"));
  EXPECT_THAT(out, HasSubstr("\nprint server: "));
  EXPECT_THAT(out, HasSubstr("\nprint queues:"));
  // The development authority, as scripts/dev-pki made it.
  EXPECT_THAT(out, HasSubstr("service's certificate authority (built in):\n"
                             "  subject: CN=brelm-dev-service development CA\n"
                             "  expires: 20"));
  // The value comes from the build under test, so the check holds whatever multiplier was built
  // in. It is looked for in decimal, and the word "multiplier" separately, so a line that names
  // the setting while hiding its value fails as well.
  const std::string multiplier = std::to_string(testing_support::builtTokenMultiplier());
  EXPECT_THAT(out, Not(HasSubstr(multiplier)));
  EXPECT_THAT(out, Not(HasSubstr("multiplier")));
}

}  // namespace
