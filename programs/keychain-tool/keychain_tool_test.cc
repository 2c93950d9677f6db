// The keychain tool against a private keychain, checked through secret-tool, a client of the
// Secret Service that this project did not write.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "testing/bounded_run.h"
#include "testing/child_process.h"
#include "testing/foreign_internet_password.h"
#include "testing/keychain_tool_arguments.h"
#include "testing/private_keychain.h"
#include "testing/process_dumpable.h"
#include "testing/program_run.h"

namespace keychain_tool {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace testing_support;
using Arguments = std::vector<std::string>;

constexpr char kLabel[] = "WENDIXPRINTER";
constexpr char kServer[] = "192.0.2.10";

Arguments writeArguments(const std::string& login, const std::string& label = kLabel,
                         const std::string& server = kServer) {
  return testing_support::printServerWriteArguments(login, server, label);
}

std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// One line, ending in a newline, naming the tool.
void expectOneLineError(const ProgramResult& result) {
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_THAT(result.err, testing::StartsWith("keychain-tool: "));
  EXPECT_EQ(result.err.back(), '\n');
}

class KeychainToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateKeychain::available()) GTEST_SKIP() << "gnome-keyring-daemon is not installed";
    ASSERT_FALSE(findOnPath("secret-tool").empty()) << "secret-tool (libsecret-tools) is needed";
    keychain_.emplace();
  }

  static ProgramResult tool(const Arguments& arguments, std::string_view input = {}) {
    return runProgram(KEYCHAIN_TOOL, arguments, input);
  }

  static void add(const std::string& login, const std::string& password,
                  const std::string& label = kLabel, const std::string& server = kServer) {
    // As the pane hands it over: followed by one line feed.
    const auto added = tool(writeArguments(login, label, server), password + "\n");
    ASSERT_EQ(added.exitStatus, 0) << added.err;
    EXPECT_EQ(added.out, "");
    EXPECT_EQ(added.err, "");
  }

  static ProgramResult secretToolSearch(const std::string& attribute, const std::string& value) {
    // "--": a value may begin with a dash.
    return runProgram("secret-tool", {"search", "--all", "--", attribute, value});
  }

  std::optional<PrivateKeychain> keychain_;
};

TEST_F(KeychainToolTest, WrittenItemIsWhatAnotherClientFinds) {
  const std::string password = "pass word 'single' \"double\" \xC3\xA9";
  add("alice", password);

  // secret-tool prints the item on standard output and its attributes on standard error.
  const auto found = secretToolSearch("label", kLabel);
  ASSERT_EQ(found.exitStatus, 0) << found.err;
  EXPECT_THAT(found.out, HasSubstr("\nlabel = WENDIXPRINTER\nsecret = " + password + "\n"));
  EXPECT_THAT(found.out, HasSubstr("\nschema = org.gnome.keyring.NetworkPassword\n"));
  EXPECT_EQ(std::count(found.out.begin(), found.out.end(), '['), 1) << found.out;
  EXPECT_EQ(sortedLines(found.err),
            (std::vector<std::string>{
                "attribute.kind = Network Password",
                "attribute.label = WENDIXPRINTER",
                "attribute.server = 192.0.2.10",
                "attribute.trusted-app-1 = /System/Library/CoreServices/NetAuthAgent.app",
                "attribute.trusted-app-2 = "
                "/System/Library/CoreServices/NetAuthAgent.app/Contents/MacOS/NetAuthSysAgent",
                "attribute.trusted-app-3 = group://NetAuth",
                "attribute.trusted-app-4 = ",
                "attribute.user = alice",
            }));

  const auto attributes = tool({"find-internet-password", "-l", kLabel});
  ASSERT_EQ(attributes.exitStatus, 0) << attributes.err;
  EXPECT_EQ(attributes.out,
            "label = WENDIXPRINTER\n"
            "attribute.kind = Network Password\n"
            "attribute.label = WENDIXPRINTER\n"
            "attribute.server = 192.0.2.10\n"
            "attribute.trusted-app-1 = /System/Library/CoreServices/NetAuthAgent.app\n"
            "attribute.trusted-app-2 = "
            "/System/Library/CoreServices/NetAuthAgent.app/Contents/MacOS/NetAuthSysAgent\n"
            "attribute.trusted-app-3 = group://NetAuth\n"
            "attribute.trusted-app-4 = \n"
            "attribute.user = alice\n"
            "attribute.xdg:schema = org.gnome.keyring.NetworkPassword\n");
  EXPECT_THAT(attributes.out, Not(HasSubstr(password)));

  const auto secret = tool({"find-internet-password", "-l", kLabel, "-w"});
  ASSERT_EQ(secret.exitStatus, 0) << secret.err;
  EXPECT_EQ(secret.out, password + "\n");
}

TEST_F(KeychainToolTest, LoginIsStoredAsItWasGiven) {
  for (const std::string login : {" spaced  login ", "o'brien \"the\" quote", "-leading-dash",
                                  "J\xC3\xB6rg \xE5\xB1\xB1\xE7\x94\xB0 \xF0\x9F\x96\xA8", ""}) {
    SCOPED_TRACE(login);
    tool({"delete-internet-password", "-l", kLabel});
    add(login, "secret");

    const auto found = secretToolSearch("label", kLabel);
    ASSERT_EQ(found.exitStatus, 0) << found.err;
    EXPECT_THAT(sortedLines(found.err), testing::Contains("attribute.user = " + login));
    // The account is also what the item is found by.
    const auto byAccount = secretToolSearch("user", login);
    EXPECT_THAT(byAccount.out, HasSubstr("\nlabel = WENDIXPRINTER\n"));
  }
}

// The password arrives as the pane hands it over, followed by one line feed that is not part of
// it; by hand, through a pipe, it may come without one.
TEST_F(KeychainToolTest, PasswordIsStandardInputLessOneFinalLineFeed) {
  const struct {
    const char* name;
    std::string input;
    std::string stored;
  } cases[] = {
      {"one byte", "x\n", "x"},
      {"empty", "\n", ""},
      {"a line feed of its own", "ends in a line feed\n\n", "ends in a line feed\n"},
      {"lines", "first line\nsecond line\n", "first line\nsecond line"},
      {"only line feeds", "\n\n\n", "\n\n"},
      {"typed by hand", "no line feed", "no line feed"},
      {"carriage return kept", "windows\r\n", "windows\r"},
      {"blanks around", "  padded\t \n", "  padded\t "},
      {"NUL inside", std::string("before\0after\n", 13), std::string("before\0after", 12)},
      {"NUL last", std::string("nul\0", 4), std::string("nul\0", 4)},
      {"not UTF-8", "\xFF\xFE\x80 raw\n", "\xFF\xFE\x80 raw"},
      {"long", std::string(100 * 1024, 'k') + "end\n", std::string(100 * 1024, 'k') + "end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tool({"delete-internet-password", "-l", kLabel});
    const auto added = tool(writeArguments("alice"), c.input);
    ASSERT_EQ(added.exitStatus, 0) << added.err;

    const auto secret = tool({"find-internet-password", "-l", kLabel, "-w"});
    ASSERT_EQ(secret.exitStatus, 0) << secret.err;
    EXPECT_EQ(secret.out, c.stored + "\n");
  }
}

// Nothing at all on standard input: most likely the caller forgot to give the password.
TEST_F(KeychainToolTest, NoPasswordIsExitStatus2AndStoresNothing) {
  const auto result = tool(writeArguments("alice"), "");
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "keychain-tool: no password on standard input: give it there, ended by a line feed\n");
  EXPECT_EQ(secretToolSearch("label", kLabel).out, "");
}

// Another client may put anything in an item; what it holds must not pass for more lines.
TEST_F(KeychainToolTest, FoundAttributesArePrintedEscapedOneLineEach) {
  const std::string account =
      "alice\nattribute.server = 198.51.100.66\r\x1B[2J\\ \xC2\x9B"
      "31m J\xC3\xB6rg";
  add(account, "secret");
  const auto found = tool({"find-internet-password", "-l", kLabel});
  ASSERT_EQ(found.exitStatus, 0) << found.err;
  EXPECT_THAT(found.out, HasSubstr("\nattribute.server = 192.0.2.10\n"));
  EXPECT_THAT(found.out, Not(HasSubstr("198.51.100.66\n")));
  EXPECT_THAT(found.out,
              HasSubstr("\nattribute.user = alice\\nattribute.server = 198.51.100.66\\r\\x1b[2J"
                        "\\\\ \\u009b31m J\xC3\xB6rg\n"));
  EXPECT_EQ(std::count(found.out.begin(), found.out.end(), '\n'), 10) << found.out;
  EXPECT_EQ(found.out.find('\x1B'), std::string::npos);
}

// The password passes through the tool's memory: it must not reach a core dump or another
// process of the user.
TEST_F(KeychainToolTest, TheToolIsNotDumpableWhileItHoldsThePassword) {
  // The tool waits for the end of its standard input, holding what it has read so far. It runs
  // from where the unprivileged user can read it.
  testing_support::ReadableCopies copies;
  const auto tool = copies.of(KEYCHAIN_TOOL);
  ChildProcess toolRun(asUnprivilegedUser(
      {tool, "add-internet-password", "-a", "alice", "-l", kLabel, "-s", kServer, "-w"}));
  ASSERT_TRUE(toolRun.writeInput("part of a password"));
  ASSERT_TRUE(startsRunning(toolRun.pid(), tool, std::chrono::seconds(10)));
  EXPECT_TRUE(becomesNonDumpable(toolRun.pid(), std::chrono::seconds(10)));
  toolRun.signal(SIGKILL);
  toolRun.waitForExit();

  // What is looked at does show a program that stays dumpable.
  ChildProcess ordinary(asUnprivilegedUser({"/bin/cat"}));
  ASSERT_TRUE(startsRunning(ordinary.pid(), "/bin/cat", std::chrono::seconds(10)));
  EXPECT_FALSE(becomesNonDumpable(ordinary.pid(), std::chrono::milliseconds(300)));
  ordinary.closeInput();
  EXPECT_EQ(ordinary.exitCode(), 0);
}

TEST_F(KeychainToolTest, DeleteRemovesEveryItemWithTheLabelAndKeepsTheRest) {
  add("alice", "one");
  // Other clients' items with the label, for another server and for the same one.
  ASSERT_EQ(storeForeignInternetPassword(kLabel, "bob", "198.51.100.7", "smb", "two").exitStatus,
            0);
  ASSERT_EQ(storeForeignInternetPassword(kLabel, "alice", kServer, "ipp", "three").exitStatus, 0);
  add("alice", "kept", "OTHERPRINTER");
  // Not an internet password, although it bears the label.
  const auto generic = runProgram(
      "secret-tool", {"store", "--label=" + std::string(kLabel), "purpose", "unrelated"}, "mine");
  ASSERT_EQ(generic.exitStatus, 0) << generic.err;

  const auto before = tool({"find-internet-password", "-l", kLabel, "-w"});
  EXPECT_EQ(before.out, "one\ntwo\nthree\n");

  const auto deleted = tool({"delete-internet-password", "-l", kLabel});
  EXPECT_EQ(deleted.exitStatus, 0) << deleted.err;
  EXPECT_EQ(deleted.out + deleted.err, "");

  EXPECT_EQ(secretToolSearch("label", kLabel).out, "");
  EXPECT_EQ(tool({"find-internet-password", "-l", kLabel}).exitStatus, 44);
  const auto other = tool({"find-internet-password", "-l", "OTHERPRINTER"});
  EXPECT_EQ(other.exitStatus, 0);
  EXPECT_THAT(other.out, HasSubstr("attribute.server = 192.0.2.10\n"));
  EXPECT_EQ(tool({"find-internet-password", "-l", "OTHERPRINTER", "-w"}).out, "kept\n");
  EXPECT_THAT(secretToolSearch("purpose", "unrelated").out, HasSubstr("secret = mine\n"));

  const auto again = tool({"delete-internet-password", "-l", kLabel});
  EXPECT_EQ(again.exitStatus, 44);
  expectOneLineError(again);
}

// Among many other programs' network passwords (more than a bus lets one client have requests
// pending), the tool still finds and removes exactly the items with the label.
TEST_F(KeychainToolTest, ManyOtherItemsAreReadInOneBatchAndKept) {
  constexpr int kOthers = 300;
  for (int i = 0; i < kOthers; ++i) {
    ASSERT_EQ(storeForeignInternetPassword("smb://share-" + std::to_string(i), "member",
                                           "share-" + std::to_string(i), "smb", "other")
                  .exitStatus,
              0);
    if (i == kOthers / 2) add("alice", "in the middle");
  }
  ASSERT_EQ(storeForeignInternetPassword(kLabel, "bob", kServer, "ipp", "foreign").exitStatus, 0);

  const auto found = tool({"find-internet-password", "-l", kLabel, "-w"});
  EXPECT_EQ(found.exitStatus, 0) << found.err;
  EXPECT_EQ(found.out, "in the middle\nforeign\n");
  const auto deleted = tool({"delete-internet-password", "-l", kLabel});
  EXPECT_EQ(deleted.exitStatus, 0) << deleted.err;
  EXPECT_EQ(tool({"find-internet-password", "-l", kLabel}).exitStatus, 44);
  // secret-tool's own search --all fails among this many items: each looked up apart.
  for (const int i : {0, kOthers / 2, kOthers - 1}) {
    SCOPED_TRACE("item " + std::to_string(i));
    EXPECT_EQ(runProgram("secret-tool", {"lookup", "server", "share-" + std::to_string(i)}).out,
              "other");
  }
}

TEST_F(KeychainToolTest, MissingItemIsExitStatus44) {
  for (const auto& arguments : {Arguments{"find-internet-password", "-l", kLabel},
                                Arguments{"find-internet-password", "-l", kLabel, "-w"},
                                Arguments{"delete-internet-password", "-l", kLabel}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const auto result = tool(arguments);
    EXPECT_EQ(result.exitStatus, 44);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "keychain-tool: no internet password is labelled WENDIXPRINTER\n");
  }
}

TEST_F(KeychainToolTest, BadCommandLineIsExitStatus2AndStoresNothing) {
  const std::string secret = "typed-by-mistake";
  Arguments passwordAfterW = writeArguments("alice");
  passwordAfterW.push_back(secret);
  for (const auto& arguments : {passwordAfterW, Arguments{}, Arguments{"frobnicate", secret},
                                Arguments{"add-internet-password", "-a", "alice", "-l", kLabel}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const auto result = tool(arguments, secret);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    expectOneLineError(result);
    EXPECT_THAT(result.err, Not(HasSubstr(secret)));
  }
  EXPECT_EQ(secretToolSearch("label", kLabel).out, "");

  const auto help = tool({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_THAT(help.out, HasSubstr("Usage: keychain-tool"));
}

// How the unlock of a locked keychain fails: the private keychain has nothing that could show
// the keyring's prompt, as over SSH; or a desktop shows it, here a stand-in that answers it as a
// user pressing Cancel.
struct UnlockCase {
  const char* name;
  bool prompterAnswers;
};

void PrintTo(const UnlockCase& unlock, std::ostream* out) { *out << unlock.name; }

class LockedKeychain : public KeychainToolTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(LockedKeychain, IsUnlockedFirstAndWhenTheUnlockFailsIsExitStatus11) {
  add("alice", "secret-before-lock");
  keychain_->lockDefaultCollection();
  EXPECT_THAT(keychain_->keyringLog(), Not(HasSubstr("prompt")));
  std::optional<ChildProcess> prompter;
  if (GetParam().prompterAnswers) {
    prompter.emplace(std::vector<std::string>{REFUSING_PROMPTER});
    ASSERT_EQ(prompter->readLine(), "ready");
  }

  for (const auto& arguments :
       {writeArguments("bob"), Arguments{"find-internet-password", "-l", kLabel},
        Arguments{"find-internet-password", "-l", kLabel, "-w"},
        Arguments{"delete-internet-password", "-l", kLabel}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const auto result = tool(arguments, "secret-while-locked\n");
    EXPECT_EQ(result.exitStatus, 11);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "keychain-tool: the keychain is locked: the unlock was refused, or no unlock prompt "
              "can be shown\n");
    if (prompter) {
      EXPECT_EQ(prompter->readLine(std::chrono::seconds(10)), "refused password")
          << "the user was asked";
    }
  }
  if (!prompter) {
    // The keyring was asked to show its prompt, and found nothing to show it with.
    EXPECT_THAT(keychain_->keyringLog(), HasSubstr("couldn't create system prompt"));
  }
  EXPECT_THAT(secretToolSearch("label", kLabel).err, HasSubstr("attribute.user = alice"))
      << "the item stays";
  if (prompter) prompter->signal(SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(HowTheUnlockFails, LockedKeychain,
                         ::testing::Values(UnlockCase{"NoPromptCanBeShown", false},
                                           UnlockCase{"TheUserRefuses", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A keychain that ends while its question is out never answers, and the bus reports nothing: the
// tool must notice, not wait for the answer's bound.
TEST_F(KeychainToolTest, KeychainThatEndsWhileItAsksIsExitStatus10) {
  add("alice", "secret-before-lock");
  keychain_->lockDefaultCollection();
  ChildProcess prompter({REFUSING_PROMPTER, "--silent"});
  ASSERT_EQ(prompter.readLine(), "ready");

  ChildProcess writing(
      {KEYCHAIN_TOOL, "add-internet-password", "-a", "bob", "-l", kLabel, "-s", kServer, "-w"},
      {"KEYCHAIN_TOOL_ANSWER_TIMEOUT_MS=600000"});
  writing.writeInput("secret-while-locked\n");
  writing.closeInput();
  ASSERT_EQ(prompter.readLine(std::chrono::seconds(10)), "asked password");
  keychain_->killKeychain();
  EXPECT_EQ(writing.exitCode(std::chrono::seconds(20)), 10);
  EXPECT_EQ(writing.errorOutput(),
            "keychain-tool: the keychain left the session bus before it answered\n");
  prompter.signal(SIGTERM);
}

TEST_F(KeychainToolTest, UnreachableKeychainIsExitStatus10) {
  const std::string busAddress = keychain_->busAddress();
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  for (const auto& arguments :
       {writeArguments("bob"), Arguments{"find-internet-password", "-l", kLabel},
        Arguments{"delete-internet-password", "-l", kLabel}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const auto result = tool(arguments, "secret-nowhere\n");
    EXPECT_EQ(result.exitStatus, 10);
    EXPECT_EQ(result.out, "");
    expectOneLineError(result);
    EXPECT_THAT(result.err, HasSubstr("the keychain cannot be reached"));
    EXPECT_THAT(result.err, Not(HasSubstr("secret-nowhere")));
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
}

// Points the session bus variable elsewhere for a scope (variables handed to a child come after
// the inherited ones, which would win).
class BusVariable {
 public:
  explicit BusVariable(const std::string& address) {
    if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) previous_ = previous;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  }
  ~BusVariable() {
    if (previous_) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", previous_->c_str(), 1);
    } else {
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
  }

 private:
  std::optional<std::string> previous_;
};

// A bus of the test's own with nothing on it: no keychain, and none started on demand.
class BusWithoutKeychain {
 public:
  BusWithoutKeychain() {
    char pattern[] = "/tmp/keychain-tool-bus.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    std::ofstream(folder_ + "/bus.conf")
        << "<busconfig><type>session</type><listen>unix:path=" << folder_
        << "/bus</listen><auth>EXTERNAL</auth><policy context='default'>"
           "<allow send_destination='*'/><allow receive_sender='*'/><allow own='*'/>"
           "</policy></busconfig>";
    daemon_.emplace(std::vector<std::string>{findOnPath("dbus-daemon"),
                                             "--config-file=" + folder_ + "/bus.conf", "--nofork",
                                             "--print-address=1"});
    address_ = daemon_->readLine(std::chrono::seconds(10)).value_or("");
  }
  ~BusWithoutKeychain() {
    daemon_->signal(SIGTERM);
    daemon_->waitForExit(std::chrono::seconds(10));
    std::filesystem::remove_all(folder_);
  }
  const std::string& address() const { return address_; }

 private:
  std::string folder_;
  std::optional<ChildProcess> daemon_;
  std::string address_;
};

// A socket where a bus should be, that takes connections and never says a word: the tool's
// first call waits on it.
class SilentBus {
 public:
  SilentBus() {
    char pattern[] = "/tmp/keychain-tool-silent.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder_ + "/bus";
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    // Connections wait in the backlog, accepted by the kernel, never read.
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(socket_, 16) != 0) {
      throw std::runtime_error("the silent bus cannot listen");
    }
    address_ = "unix:path=" + path;
  }
  ~SilentBus() {
    ::close(socket_);
    std::filesystem::remove_all(folder_);
  }
  const std::string& address() const { return address_; }

 private:
  std::string folder_;
  int socket_ = -1;
  std::string address_;
};

// Runs the tool with its wait bounded here too, should its own bounds fail.
ProgramResult boundedTool(const Arguments& arguments, const std::string& input,
                          const std::vector<std::string>& environment) {
  Arguments argv = {KEYCHAIN_TOOL};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return runBounded(argv, input, environment);
}

const Arguments kEveryCommand[] = {
    testing_support::printServerWriteArguments("bob", kServer, kLabel),
    {"find-internet-password", "-l", kLabel},
    {"find-internet-password", "-l", kLabel, "-w"},
    {"delete-internet-password", "-l", kLabel}};

TEST(KeychainToolWithoutKeychain, BusWithNoSecretServiceIsExitStatus10) {
  if (findOnPath("dbus-daemon").empty()) GTEST_SKIP() << "dbus-daemon is not installed";
  BusWithoutKeychain bus;
  ASSERT_THAT(bus.address(), testing::StartsWith("unix:"));
  const BusVariable onIt(bus.address());
  for (const auto& arguments : kEveryCommand) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const auto result = boundedTool(arguments, "secret\n", {});
    EXPECT_EQ(result.exitStatus, 10);
    EXPECT_EQ(result.out, "");
    expectOneLineError(result);
    EXPECT_THAT(result.err, testing::StartsWith("keychain-tool: the keychain cannot be reached: "));
  }
}

// A bus that never answers must not hold the tool, and with it the password, for ever.
TEST(KeychainToolWithoutKeychain, SilentBusIsExitStatus13) {
  SilentBus bus;
  const BusVariable onIt(bus.address());
  for (const auto& arguments : kEveryCommand) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const auto result = boundedTool(arguments, "secret\n", {"KEYCHAIN_TOOL_CALL_TIMEOUT_MS=300"});
    EXPECT_EQ(result.exitStatus, 13);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "keychain-tool: the keychain did not answer a call within 300 ms\n");
  }
}

TEST(KeychainToolWithoutKeychain, BoundsOutOfRangeAreExitStatus2) {
  const struct {
    const char* variable;
    const char* value;
  } cases[] = {
      {"KEYCHAIN_TOOL_CALL_TIMEOUT_MS", ""},
      {"KEYCHAIN_TOOL_CALL_TIMEOUT_MS", "0"},
      {"KEYCHAIN_TOOL_CALL_TIMEOUT_MS", "-5"},
      {"KEYCHAIN_TOOL_CALL_TIMEOUT_MS", "1.5"},
      {"KEYCHAIN_TOOL_CALL_TIMEOUT_MS", "3600001"},
      {"KEYCHAIN_TOOL_ANSWER_TIMEOUT_MS", "ten"},
      {"KEYCHAIN_TOOL_ANSWER_TIMEOUT_MS", "99999999999999999999"},
  };
  const BusVariable nowhere("unix:path=/nonexistent/bus");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    const auto result = boundedTool({"find-internet-password", "-l", kLabel}, "",
                                    {std::string(c.variable) + "=" + c.value});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "keychain-tool: " + std::string(c.variable) +
                              " must be a whole number of milliseconds from 1 to 3600000\n");
  }
}

}  // namespace
}  // namespace keychain_tool
