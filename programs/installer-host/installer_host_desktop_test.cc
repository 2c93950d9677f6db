// installer-host's graphical window as a person meets it: the real program on a real X server
// (Xvfb), found by its title and driven by keyboard through xdotool, against brelm-dev-service
// on the build's endpoint and a private keychain.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "build_settings/build_settings.h"
#include "testing/child_process.h"
#include "testing/dev_service.h"
#include "testing/private_keychain.h"
#include "testing/process_children.h"
#include "testing/program_run.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::DevService;
using testing_support::findOnPath;
using testing_support::PrivateKeychain;
using testing_support::runProgram;

constexpr const char* kWindowTitle = "BRELM Printers Installer";

// Sets (or, with nothing, unsets) environment variables for the programs the test starts, and
// puts them back as they were.
class ScopedEnvironment {
 public:
  ScopedEnvironment(
      std::initializer_list<std::pair<const char*, std::optional<std::string>>> changes) {
    for (const auto& [name, value] : changes) {
      const char* before = std::getenv(name);
      saved_.emplace_back(name,
                          before != nullptr ? std::optional<std::string>(before) : std::nullopt);
      set(name, value);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) set(name.c_str(), value);
  }

 private:
  static void set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

const std::initializer_list<std::pair<const char*, std::optional<std::string>>> kNoDisplay = {
    {"DISPLAY", std::nullopt},
    {"WAYLAND_DISPLAY", std::nullopt},
    {"QT_QPA_PLATFORM", std::nullopt}};

// An X server of the test's own, on the first free display number. Left to itself, an X server
// resets when its last client leaves and drops a client that was connecting just then: xdotool's
// short connections would then cost the installer its display check now and then, and it would
// open the terminal window instead (-noreset).
struct VirtualDisplay {
  VirtualDisplay()
      : server(std::vector<std::string>{findOnPath("Xvfb"), "-displayfd", "1", "-nolisten", "tcp",
                                        "-noreset", "-screen", "0", "1280x800x24"}) {
    if (const auto number = server.readLine(10s)) name = ":" + *number;
  }
  ~VirtualDisplay() {
    server.signal(SIGTERM);
    server.waitForExit();
  }
  ChildProcess server;
  std::string name;
};

class InstallerHostDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (findOnPath("Xvfb").empty() || findOnPath("xdotool").empty()) {
      GTEST_SKIP() << "Xvfb or xdotool is not installed (packages xvfb, xdotool)";
    }
    if (!PrivateKeychain::available()) GTEST_SKIP() << "gnome-keyring-daemon is not installed";
    display_ = std::make_unique<VirtualDisplay>();
    ASSERT_FALSE(display_->name.empty()) << "Xvfb did not start";
    environment_ = std::make_unique<ScopedEnvironment>(
        std::initializer_list<std::pair<const char*, std::optional<std::string>>>{
            {"DISPLAY", display_->name},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"QT_QPA_PLATFORM", std::nullopt}});
  }
  void TearDown() override { environment_.reset(); }

  // xdotool on the test's display.
  // From the introduction: Continue, then the account typed into the pane's fields and Continue
  // again. Keys arrive in order, so each lands in the field that has the focus by then.
  void enterAccount(const std::string& window, const std::string& login,
                    const std::string& password) {
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", "--delay", "20", "Return"});
    xdotool({"type", "--delay", "10", login});
    xdotool({"key", "Tab"});
    xdotool({"type", "--delay", "10", password});
    xdotool({"key", "Return"});
  }

  std::string xdotool(const std::vector<std::string>& arguments) {
    return runProgram(findOnPath("xdotool"), arguments).out;
  }

  // The window's id, once a window with the installer's title (or `title`) is mapped. When none
  // comes, what xdotool said last and whether the installer still runs are kept for the failure
  // message.
  std::optional<std::string> waitForWindow(ChildProcess& installer,
                                           const std::string& title = kWindowTitle) {
    testing_support::ProgramResult search;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      search = runProgram(findOnPath("xdotool"), {"search", "--onlyvisible", "--name", title});
      if (const auto end = search.out.find('\n'); end != std::string::npos && end > 0) {
        return search.out.substr(0, end);
      }
      if (installer.waitForExit(0ms)) break;
      std::this_thread::sleep_for(100ms);
    }
    const auto ended = installer.waitForExit(0ms);
    if (!ended) installer.signal(SIGTERM);
    installer.waitForExit(5s);
    windowFailure_ =
        "no window titled " + title + " on " + display_->name + "; xdotool said: " + search.err +
        "; the installer " +
        (ended ? "had ended with status " + std::to_string(*ended) : std::string("still ran")) +
        ", and wrote on standard error:\n" + installer.errorOutput();
    return std::nullopt;
  }

  std::unique_ptr<ChildProcess> startInstaller(std::vector<std::string> extra = {},
                                               const std::string& bundle = PANE_BUNDLE) {
    std::vector<std::string> argv = {INSTALLER_HOST_PROGRAM, "--plugin", bundle};
    argv.insert(argv.end(), extra.begin(), extra.end());
    // Under AddressSanitizer's strict string checks, the X keyboard library's strndup of a
    // keymap name that is not NUL-terminated within its length (which strndup allows) is
    // reported as an overflow: the check is left off for this program and its libraries.
    // LeakSanitizer's tracer, which stops every thread at exit to look for leaks, crashed now
    // and then among the threads Qt and its X and D-Bus libraries still run there ("Tracer
    // caught signal 11"), which left the program hanging: the leak check is off for this
    // program on a real display. The window's code is checked for leaks under the offscreen
    // platform by the window's own tests.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // Its libdbus keeps buffers until the end, reported as leaks: they are the library's own.
    ScopedEnvironment lenient(
        {{"ASAN_OPTIONS", sanitizer == nullptr
                              ? std::optional<std::string>()
                              : std::string(sanitizer) + ":strict_string_checks=0:detect_leaks=0"},
         {"LSAN_OPTIONS", "suppressions=" DESKTOP_LSAN_SUPPRESSIONS ":print_suppressions=0"}});
    return std::make_unique<ChildProcess>(argv);
  }

  // Enter on the summary's Close, which has the focus there, pressed until the installer ends:
  // pressed while the check still holds the window, it is dropped. Its exit status, or -1.
  int closeFromTheSummary(ChildProcess& installer) {
    for (int i = 0; i < 40; ++i) {
      xdotool({"key", "Return"});
      if (installer.waitForExit(500ms)) return installer.exitCode();
    }
    return -1;
  }

  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<ScopedEnvironment> environment_;
  std::string windowFailure_;
};

TEST_F(InstallerHostDesktop, WithNoOptionTheWindowOpensAndAGrantedAttemptStoresTheItem) {
  PrivateKeychain keychain;
  DevService service;
  ASSERT_TRUE(service.listening()) << service.failure();
  auto installer = startInstaller();
  const auto window = waitForWindow(*installer);
  ASSERT_TRUE(window.has_value()) << windowFailure_;
  enterAccount(*window, "alice", "wonderland");

  std::string stored;
  for (int i = 0; i < 100 && stored.find("attribute.user = alice") == std::string::npos; ++i) {
    std::this_thread::sleep_for(100ms);
    stored = runProgram(std::string(build_settings::keychainToolPath),
                        {"find-internet-password", "-l", "WENDIXPRINTER"})
                 .out;
  }
  EXPECT_NE(stored.find("attribute.user = alice"), std::string::npos) << stored;

  // The window waits on the summary: the keychain runs it started must not stay as zombies.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!testing_support::zombieChildrenOf(installer->pid()).empty() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(testing_support::zombieChildrenOf(installer->pid()).empty());

  xdotool({"key", "ctrl+q"});  // on the summary: ends at once, as closed from it
  EXPECT_EQ(installer->exitCode(10s), 0);
}

// The exit status follows what became of the keychain write, from a pane that reports the
// outcome its login names: closed from the summary, 0 when stored and 3 otherwise.
TEST_F(InstallerHostDesktop, ClosedFromTheSummaryTheExitStatusSaysWhetherTheLoginWasStored) {
  const std::pair<const char*, int> cases[] = {{"stored", 0},  {"unreachable", 3}, {"locked", 3},
                                               {"refused", 3}, {"missing", 3},     {"timeout", 3}};
  for (const auto& [login, status] : cases) {
    SCOPED_TRACE(login);
    auto installer = startInstaller({"--plugin", REPORTING_PANE_BUNDLE});
    const auto window = waitForWindow(*installer);
    ASSERT_TRUE(window.has_value()) << windowFailure_;
    enterAccount(*window, login, "x");
    EXPECT_EQ(closeFromTheSummary(*installer), status);
  }
}

// With the real pane and tool and no keychain on the session's bus, the login is not stored.
TEST_F(InstallerHostDesktop, WithNoKeychainToReachAGrantedAttemptExitsThree) {
  DevService service;
  ASSERT_TRUE(service.listening()) << service.failure();
  const ScopedEnvironment noKeychain({{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}});
  auto installer = startInstaller();
  const auto window = waitForWindow(*installer);
  ASSERT_TRUE(window.has_value()) << windowFailure_;
  enterAccount(*window, "alice", "wonderland");
  EXPECT_EQ(closeFromTheSummary(*installer), 3);
}

// The log reaches the window's module as an open descriptor: the exchange, the verdict and the
// end, never the password.
TEST_F(InstallerHostDesktop, WritesTheAdministratorsLog) {
  PrivateKeychain keychain;
  DevService service;
  ASSERT_TRUE(service.listening()) << service.failure();
  char folder[] = "/tmp/installer-host-desktop-log-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string log = std::string(folder) + "/installer.log";
  auto installer = startInstaller({"--log", log});
  const auto window = waitForWindow(*installer);
  ASSERT_TRUE(window.has_value()) << windowFailure_;
  enterAccount(*window, "alice", "wonderland");
  std::string text;
  for (int i = 0; i < 100 && text.find("verdict: granted") == std::string::npos; ++i) {
    std::this_thread::sleep_for(100ms);
    text = runProgram("/bin/cat", {log}).out;
  }
  xdotool({"key", "ctrl+q"});
  EXPECT_EQ(installer->exitCode(10s), 0);
  text = runProgram("/bin/cat", {log}).out;
  std::filesystem::remove_all(folder);
  for (const char* part : {"Z the graphical window opens\n", "Z exchange with https://", "HTTP 200",
                           "Z verdict: granted\n", "Z installer-host ends with exit status 0\n"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
  }
  EXPECT_EQ(text.find("wonderland"), std::string::npos) << text;
}

// The value of `key` in the desktop entry, or nothing.
std::optional<std::string> desktopEntryValue(const std::string& key) {
  std::ifstream entry(DESKTOP_ENTRY);
  for (std::string line; std::getline(entry, line);) {
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  }
  return std::nullopt;
}

TEST_F(InstallerHostDesktop, TheWindowsClassIsTheDesktopEntrysStartupWMClass) {
  const auto wmClass = desktopEntryValue("StartupWMClass");
  ASSERT_TRUE(wmClass.has_value()) << "no StartupWMClass in " << DESKTOP_ENTRY;
  auto installer = startInstaller();
  const auto window = waitForWindow(*installer);
  ASSERT_TRUE(window.has_value()) << windowFailure_;
  const auto found = xdotool({"search", "--classname", "^" + *wmClass + "$"});
  EXPECT_NE(found.find(*window), std::string::npos) << found;
  installer->signal(SIGTERM);
  installer->waitForExit(10s);
}

// The window's title, as the window manager and the docks show it, in the user's language.
TEST_F(InstallerHostDesktop, TheWindowIsTitledInTheUsersLanguage) {
  ScopedEnvironment german({{"LANGUAGE", "de"}});
  auto installer = startInstaller();
  const auto window = waitForWindow(*installer, "BRELM-Druckerinstallation");
  ASSERT_TRUE(window.has_value()) << windowFailure_;
  xdotool({"windowfocus", "--sync", *window});
  // Asks; Beenden is the second answer, after the default that stays.
  xdotool({"key", "--delay", "50", "Escape", "Tab", "Return"});
  EXPECT_EQ(installer->exitCode(10s), 1);
}

TEST_F(InstallerHostDesktop, QuitBeforeTheSummaryExitsOne) {
  auto installer = startInstaller();
  const auto window = waitForWindow(*installer);
  ASSERT_TRUE(window.has_value()) << windowFailure_;
  xdotool({"windowfocus", "--sync", *window});
  // Asks, and its default keeps the window; Quit is the other answer.
  xdotool({"key", "--delay", "50", "Escape", "Return"});
  EXPECT_FALSE(installer->waitForExit(1s).has_value()) << "Enter in the question stays";
  xdotool({"key", "--delay", "50", "Escape", "Tab", "Return"});
  EXPECT_EQ(installer->exitCode(10s), 1);
}

// On a real X server, whose key events carry the text the layout gives (a letter with Alt, a
// control character with Ctrl): no key held with a modifier types into a field, in any language.
// The login, which may be copied, says what it holds.
TEST_F(InstallerHostDesktop, KeysWithAModifierTypeNothingInEveryLanguage) {
  if (findOnPath("xclip").empty()) GTEST_SKIP() << "xclip is not installed (package xclip)";
  for (const char* language : {"en", "fr", "de"}) {
    SCOPED_TRACE(language);
    ScopedEnvironment inLanguage({{"LANGUAGE", language}});
    auto installer = startInstaller();
    const auto window = waitForWindow(
        *installer, language == std::string("fr")   ? "Installation des imprimantes BRELM"
                    : language == std::string("de") ? "BRELM-Druckerinstallation"
                                                    : kWindowTitle);
    ASSERT_TRUE(window.has_value()) << windowFailure_;
    xdotool({"windowfocus", "--sync", *window});
    xdotool({"key", "--delay", "50", "Return"});  // to the pane, the login focused
    xdotool({"type", "--delay", "20", "ab"});
    xdotool({"key", "--delay", "20", "alt+l", "alt+x", "alt+z", "alt+w", "alt+r", "alt+f", "alt+s",
             "alt+1", "alt+shift+y", "super+x", "ctrl+alt+x", "ctrl+e", "ctrl+t"});
    xdotool({"type", "--delay", "20", "z"});
    xdotool({"key", "--delay", "50", "ctrl+a", "ctrl+c"});
    std::this_thread::sleep_for(300ms);
    const auto copied = runProgram(findOnPath("xclip"), {"-o", "-selection", "clipboard"});
    EXPECT_EQ(copied.out, "abz");
    EXPECT_FALSE(installer->waitForExit(0ms).has_value()) << "no key ended the installer";
    installer->signal(SIGTERM);
    installer->waitForExit(10s);
  }
}

TEST_F(InstallerHostDesktop, AfterTheNoticeTheKeyboardComesBackToTheWindow) {
  auto installer = startInstaller();
  const auto window = waitForWindow(*installer);
  ASSERT_TRUE(window.has_value()) << windowFailure_;
  xdotool({"windowfocus", "--sync", *window});
  // On the pane: past the entries and the link to the info button, which opens the notice;
  // Enter closes it, and Escape then asks to quit in the window underneath.
  xdotool({"key", "--delay", "100", "Return", "Tab", "Tab", "Tab", "space"});
  std::this_thread::sleep_for(500ms);
  xdotool({"key", "--delay", "300", "Return", "Escape", "Tab", "Return"});
  EXPECT_EQ(installer->exitCode(10s), 1);
}

TEST_F(InstallerHostDesktop, ASignalEndsItCleanly) {
  auto installer = startInstaller();
  ASSERT_TRUE(waitForWindow(*installer).has_value()) << windowFailure_;
  installer->signal(SIGTERM);
  const auto status = installer->waitForExit(10s);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
}

// A session bus of the test's own with an accessibility bus beside it, as a desktop has for its
// screen reader.
struct AccessibilityBus {
  AccessibilityBus()
      : sessionBus({findOnPath("dbus-daemon"), "--session", "--nofork", "--print-address=1"}) {
    if (const auto address = sessionBus.readLine(10s)) this->address = *address;
    if (this->address.empty()) return;
    const auto onTheBus = "DBUS_SESSION_BUS_ADDRESS=" + this->address;
    launcher =
        std::make_unique<ChildProcess>(std::vector<std::string>{kLauncher, "--launch-immediately"},
                                       std::vector<std::string>{onTheBus});
    // Ready once it has taken its name on the session bus, where programs ask it for its bus.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!ready && std::chrono::steady_clock::now() < deadline) {
      ChildProcess ask(
          {findOnPath("dbus-send"), "--session", "--print-reply", "--reply-timeout=2000",
           "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
           "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"},
          {onTheBus});
      for (auto line = ask.readLine(5s); line; line = ask.readLine(5s)) {
        ready = ready || line->find("boolean true") != std::string::npos;
      }
      ask.waitForExit(5s);
      if (!ready) std::this_thread::sleep_for(50ms);
    }
  }
  ~AccessibilityBus() {
    // The launcher ends the accessibility bus it started as it goes.
    for (auto* process : {launcher.get(), &sessionBus}) {
      if (process == nullptr) continue;
      process->signal(SIGTERM);
      process->waitForExit(10s);
    }
  }
  static bool available() {
    return !findOnPath("dbus-daemon").empty() && !findOnPath("dbus-send").empty() &&
           access(kLauncher, X_OK) == 0 &&
           runProgram(kPython, {"-c", "import pyatspi"}).exitStatus == 0;
  }
  static constexpr const char* kLauncher = "/usr/libexec/at-spi-bus-launcher";
  // Debian's own, whose modules hold pyatspi, whatever python3 comes first on the PATH.
  static constexpr const char* kPython = "/usr/bin/python3";

  ChildProcess sessionBus;
  std::unique_ptr<ChildProcess> launcher;
  std::string address;
  bool ready = false;
};

TEST_F(InstallerHostDesktop, AScreenReadersPressesDuringTheExchangeReachNothing) {
  if (!AccessibilityBus::available()) {
    GTEST_SKIP() << "no accessibility bus or pyatspi (packages at-spi2-core, python3-pyatspi)";
  }
  AccessibilityBus bus;
  ASSERT_FALSE(bus.address.empty()) << "dbus-daemon did not start";
  ASSERT_TRUE(bus.ready) << "at-spi-bus-launcher did not take its name on the session bus";
  char pattern[] = "/tmp/atspiXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path folder = pattern;
  const auto release = (folder / "go").string();
  const auto linesOf = [&release](const char* suffix) {
    std::ifstream in(release + suffix);
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
  };
  const auto countChecks = [&linesOf] { return linesOf(".checks"); };

  ScopedEnvironment accessible({{"DBUS_SESSION_BUS_ADDRESS", bus.address},
                                {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"},
                                {"QT_ACCESSIBILITY", "1"}});
  auto installer = startInstaller({"--desktop"}, STALLING_PANE_BUNDLE);
  const auto window = waitForWindow(*installer);
  ASSERT_TRUE(window.has_value()) << windowFailure_;
  ChildProcess reader({AccessibilityBus::kPython, ATSPI_PRESS_SCRIPT, "installer-host"});
  const auto ready = reader.readLine(30s);
  ASSERT_EQ(ready, std::optional<std::string>("ready")) << reader.errorOutput();

  xdotool({"windowfocus", "--sync", *window});
  xdotool({"key", "Return"});  // to the pane, whose login field has the focus
  xdotool({"type", "--delay", "5", release});
  xdotool({"key", "Return"});  // the exit check holds the window until the release exists
  for (int i = 0; i < 100 && countChecks() == 0; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_EQ(countChecks(), 1) << "the exit check did not start";

  // Pressed again and again, as the user of a screen reader who hears nothing happen does. The
  // window may offer no press of a button while the exchange runs (it disables them); the press
  // of one it still offers must reach nothing.
  for (const char* button : {"Continue", "Continue", "Go Back", "Information", "Continue"}) {
    ASSERT_TRUE(reader.writeInput(std::string("press ") + button + "\n"));
    const auto answer = reader.readLine(30s);
    if (!answer) reader.signal(SIGTERM);  // what it said is read once it has ended
    ASSERT_TRUE(answer == "pressed " + std::string(button) ||
                answer == "cannot press " + std::string(button))
        << answer.value_or("(nothing)") << "\n"
        << (answer ? "" : reader.errorOutput());
  }
  std::this_thread::sleep_for(500ms);  // a press action clicks a moment after it is asked
  {
    std::ofstream(release + ".part") << "Refused for the test";
    std::filesystem::rename(release + ".part", release);
  }
  std::this_thread::sleep_for(1s);  // room for a press that got through to start a check
  EXPECT_EQ(countChecks(), 1) << "a press reached the pane during its exit check";
  EXPECT_FALSE(installer->waitForExit(0ms).has_value());
  EXPECT_EQ(linesOf(".actions"), 0) << "the info button's press reached the pane";
  // Once the check has answered, the same presses are taken: the info button's action, and a
  // second check.
  ASSERT_TRUE(reader.writeInput("press Information\n"));
  EXPECT_EQ(reader.readLine(30s), std::optional<std::string>("pressed Information"));
  for (int i = 0; i < 100 && linesOf(".actions") < 1; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(linesOf(".actions"), 1);
  ASSERT_TRUE(reader.writeInput("press Continue\n"));
  EXPECT_EQ(reader.readLine(30s), std::optional<std::string>("pressed Continue"));
  for (int i = 0; i < 100 && countChecks() < 2; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(countChecks(), 2) << "the press after the check did not reach the pane";

  reader.closeInput();
  EXPECT_EQ(reader.exitCode(10s), 0) << reader.errorOutput();
  installer->signal(SIGTERM);
  installer->waitForExit(10s);
  std::filesystem::remove_all(folder);
}

// A Wayland session with no X server: Weston's headless back end, in a runtime folder of the
// test's own.
struct WaylandSession {
  WaylandSession() {
    char pattern[] = "/tmp/wayland-session-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    runtimeDir = pattern;
    compositor = std::make_unique<ChildProcess>(
        std::vector<std::string>{findOnPath("weston"), "--backend=headless-backend.so",
                                 "--socket=" + socket, "--idle-time=0"},
        std::vector<std::string>{"XDG_RUNTIME_DIR=" + runtimeDir});
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!std::filesystem::exists(runtimeDir + "/" + socket)) {
      if (std::chrono::steady_clock::now() > deadline || compositor->waitForExit(0ms)) return;
      std::this_thread::sleep_for(50ms);
    }
    ready = true;
  }
  ~WaylandSession() {
    if (compositor) {
      compositor->signal(SIGTERM);
      compositor->waitForExit(10s);
    }
    if (!runtimeDir.empty()) std::filesystem::remove_all(runtimeDir);
  }
  std::string runtimeDir;
  std::string socket = "wayland-installer-test";
  std::unique_ptr<ChildProcess> compositor;
  bool ready = false;
};

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(InstallerHostOnWayland, TheWindowOpensNativelyWithItsDesktopEntrysName) {
  if (findOnPath("weston").empty()) GTEST_SKIP() << "weston is not installed (package weston)";
  WaylandSession session;
  ASSERT_TRUE(session.ready) << "weston did not start";
  ScopedEnvironment wayland({{"DISPLAY", std::nullopt},
                             {"QT_QPA_PLATFORM", std::nullopt},
                             {"XDG_SESSION_TYPE", "wayland"},
                             {"XDG_RUNTIME_DIR", session.runtimeDir},
                             {"WAYLAND_DISPLAY", session.socket}});
  // The client's side of the protocol, as libwayland writes it (to a file: it is long).
  const auto protocol = std::filesystem::path(session.runtimeDir) / "protocol.log";
  ChildProcess installer({"/bin/sh", "-c", "exec \"$0\" --desktop --plugin \"$1\" 2>\"$2\"",
                          INSTALLER_HOST_PROGRAM, PANE_BUNDLE, protocol.string()},
                         {"WAYLAND_DEBUG=client"});
  const std::vector<std::string> wanted = {
      R"(xdg_toplevel@)", R"(.set_title("BRELM Printers Installer"))",
      ".set_app_id(\"" + std::filesystem::path(DESKTOP_ENTRY).stem().string() + "\")",
      R"(wl_surface@)", R"(.attach(wl_buffer@)"};
  const auto shown = [&] {
    const auto text = fileText(protocol);
    return std::all_of(wanted.begin(), wanted.end(), [&text](const std::string& part) {
      return text.find(part) != std::string::npos;
    });
  };
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!shown() && std::chrono::steady_clock::now() < deadline && !installer.waitForExit(0ms)) {
    std::this_thread::sleep_for(100ms);
  }
  const bool opened = shown();
  installer.signal(SIGTERM);
  const auto status = installer.waitForExit(10s);
  const auto text = fileText(protocol);
  EXPECT_TRUE(opened) << "the window's title, app id and first frame did not come:\n"
                      << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
}

TEST(InstallerHostWithoutDisplay, DesktopSaysSoAndExitsOne) {
  ScopedEnvironment noDisplay(kNoDisplay);
  ChildProcess program({INSTALLER_HOST_PROGRAM, "--desktop"});
  program.closeInput();
  EXPECT_EQ(program.exitCode(), 1);
  const auto error = program.errorOutput();
  EXPECT_NE(error.find("no display"), std::string::npos) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
}

TEST(InstallerHostWithoutDisplay, NoOptionFallsBackToTheTerminalWindow) {
  ScopedEnvironment noDisplay(kNoDisplay);
  ChildProcess program({INSTALLER_HOST_PROGRAM});
  program.closeInput();
  EXPECT_EQ(program.exitCode(), 2) << "the terminal window, which needs a terminal";
  EXPECT_NE(program.errorOutput().find("needs a terminal"), std::string::npos);
}

}  // namespace
