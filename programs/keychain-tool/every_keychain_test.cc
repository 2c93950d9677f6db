// The keychain tool against each keychain a Linux desktop runs as its Secret Service (GNOME
// Keyring, KWallet, KeePassXC), each headless on a private bus, checked through secret-tool.
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "testing/bounded_run.h"
#include "testing/child_process.h"
#include "testing/foreign_internet_password.h"
#include "testing/keychain_retry.h"
#include "testing/keychain_tool_arguments.h"
#include "testing/private_keychain.h"
#include "testing/program_run.h"

namespace keychain_tool {
namespace {

using ::testing::HasSubstr;
using namespace testing_support;
using Arguments = std::vector<std::string>;

constexpr char kLabel[] = "WENDIXPRINTER";
constexpr char kServer[] = "192.0.2.10";

// How one keychain answers where they differ.
struct KeychainCase {
  Keychain keychain;
  // A write to the collection once it has been locked: KWallet opens a wallet whose password is
  // empty without asking; KeePassXC asks for the database's password, which nobody answers
  // here; GNOME Keyring finds nothing to ask with.
  int lockedWriteStatus;
  const char* lockedWriteMessage;
  // KWallet keeps a password up to its first NUL byte only.
  bool keepsWhatFollowsANul;
  // Why the unlock of the locked collection is not answered here, if it is not.
  const char* answeredUnlockElsewhere;
};

void PrintTo(const KeychainCase& keychain, std::ostream* out) {
  *out << keychainName(keychain.keychain);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// Runs the tool with its wait bounded here too, should its own bounds fail.
ProgramResult boundedTool(const Arguments& arguments, const std::string& input,
                          const std::vector<std::string>& environment = {}) {
  Arguments argv = {KEYCHAIN_TOOL};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return runBounded(argv, input, environment);
}

class EveryKeychain : public ::testing::TestWithParam<KeychainCase> {
 protected:
  void SetUp() override {
    if (!PrivateKeychain::available(GetParam().keychain)) {
      GTEST_SKIP() << keychainName(GetParam().keychain) << " is not installed";
    }
    ASSERT_FALSE(findOnPath("secret-tool").empty()) << "secret-tool (libsecret-tools) is needed";
    keychain_.emplace(GetParam().keychain);
  }

  // The test's steps; with KeePassXC, run again once on a fresh one should it end on its own
  // during them.
  void onKeychain(const std::function<void()>& steps) {
    if (GetParam().keychain != Keychain::keepassxc) return steps();
    onLiveKeychain([this] { return keychain_->stillRuns(); },
                   [this] {
                     keychain_.reset();
                     keychain_.emplace(GetParam().keychain);
                   },
                   steps);
  }

  void TearDown() override {
    if (keychain_ && !keychain_->stillRuns()) {
      ADD_FAILURE() << keychainName(GetParam().keychain)
                    << " ended on its own during the test: the failures above come from it "
                       "(KeePassXC 2.7.4 now and then ends while it creates an item, for "
                       "secret-tool too)";
    }
  }

  static ProgramResult tool(const Arguments& arguments, std::string_view input = {}) {
    return runProgram(KEYCHAIN_TOOL, arguments, input);
  }

  // The password handed over as the pane does: followed by one line feed.
  static void add(const std::string& login, const std::string& password,
                  const std::string& label = kLabel) {
    const auto added = tool(printServerWriteArguments(login, kServer, label), password + "\n");
    ASSERT_EQ(added.exitStatus, 0) << added.err;
    EXPECT_EQ(added.out + added.err, "");
  }

  static std::string passwords(const std::string& label = kLabel) {
    const auto found = tool({"find-internet-password", "-l", label, "-w"});
    EXPECT_THAT(found.exitStatus, ::testing::AnyOf(0, 44)) << found.err;
    return found.out;
  }

  // What another client finds by the label attribute: its "secret = " lines.
  static std::vector<std::string> secretsFoundBySecretTool(const std::string& label = kLabel) {
    const auto found = runProgram("secret-tool", {"search", "--all", "label", label});
    std::vector<std::string> secrets;
    for (const auto& line : lines(found.out)) {
      if (line.rfind("secret = ", 0) == 0) secrets.push_back(line.substr(9));
    }
    std::sort(secrets.begin(), secrets.end());
    return secrets;
  }

  std::optional<PrivateKeychain> keychain_;
};

TEST_P(EveryKeychain, NothingStoredIsExitStatus44) {
  onKeychain([&] {
    for (const auto& arguments : {Arguments{"delete-internet-password", "-l", kLabel},
                                  Arguments{"find-internet-password", "-l", kLabel},
                                  Arguments{"find-internet-password", "-l", kLabel, "-w"}}) {
      SCOPED_TRACE(::testing::PrintToString(arguments));
      const auto result = tool(arguments);
      EXPECT_EQ(result.exitStatus, 44);
      EXPECT_EQ(result.err, "keychain-tool: no internet password is labelled WENDIXPRINTER\n");
    }
  });
}

TEST_P(EveryKeychain, WrittenItemIsFoundWithItsAttributesAndPassword) {
  onKeychain([&] {
    add("alice", "pass word \xC3\xA9");
    const auto found = tool({"find-internet-password", "-l", kLabel});
    ASSERT_EQ(found.exitStatus, 0) << found.err;
    // Some keychains add attributes of their own (a title, a path, an identifier).
    EXPECT_THAT(lines(found.out),
                ::testing::IsSupersetOf(
                    {"label = WENDIXPRINTER", "attribute.kind = Network Password",
                     "attribute.label = WENDIXPRINTER", "attribute.server = 192.0.2.10",
                     "attribute.trusted-app-1 = /System/Library/CoreServices/NetAuthAgent.app",
                     "attribute.trusted-app-3 = group://NetAuth",
                     "attribute.trusted-app-4 = ", "attribute.user = alice"}));
    EXPECT_EQ(lines(found.out).front(), "label = WENDIXPRINTER");
    EXPECT_EQ(passwords(), "pass word \xC3\xA9\n");
    EXPECT_EQ(secretsFoundBySecretTool(), std::vector<std::string>{"pass word \xC3\xA9"});
  });
}

TEST_P(EveryKeychain, PasswordArrivesWhole) {
  onKeychain([&] {
    const struct {
      const char* name;
      std::string password;
    } cases[] = {
        {"empty", ""},
        {"ends in a line feed", "line\n"},
        {"multi-byte", "J\xC3\xB6rg \xE5\xB1\xB1 \xF0\x9F\x96\xA8"},
        {"long", std::string(8 * 1024, 'k') + "end"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      tool({"delete-internet-password", "-l", kLabel});
      add("alice", c.password);
      EXPECT_EQ(passwords(), c.password + "\n");
    }
    tool({"delete-internet-password", "-l", kLabel});
    // A keychain that cuts the password short has not stored it: the write says so and leaves
    // nothing.
    const std::string withNul("before\0after", 12);
    if (GetParam().keepsWhatFollowsANul) {
      add("alice", withNul);
      EXPECT_EQ(passwords(), withNul + "\n");
    } else {
      const auto cut = tool(printServerWriteArguments("alice", kServer), withNul + "\n");
      EXPECT_EQ(cut.exitStatus, 12);
      EXPECT_EQ(cut.err, "keychain-tool: the keychain kept another password than the one given\n");
      EXPECT_EQ(passwords(), "");
    }
  });
}

TEST_P(EveryKeychain, DeleteByLabelRemovesEveryItemWithItAndKeepsTheRest) {
  onKeychain([&] {
    add("alice", "one");
    ASSERT_EQ(storeForeignInternetPassword(kLabel, "alice", kServer, "ipp", "two").exitStatus, 0);
    add("bob", "kept", "OTHERPRINTER");
    const auto both = lines(passwords());
    EXPECT_THAT(both, ::testing::UnorderedElementsAre("one", "two"));

    const auto deleted = tool({"delete-internet-password", "-l", kLabel});
    EXPECT_EQ(deleted.exitStatus, 0) << deleted.err;
    EXPECT_EQ(deleted.out + deleted.err, "");
    EXPECT_EQ(passwords(), "");
    EXPECT_EQ(secretsFoundBySecretTool(), std::vector<std::string>{});
    EXPECT_EQ(passwords("OTHERPRINTER"), "kept\n");
    EXPECT_EQ(tool({"delete-internet-password", "-l", kLabel}).exitStatus, 44);
  });
}

// The write alone, with no removal before it (one that failed, or another installer's write in
// between): the new item is left alone with the label, whoever wrote the older ones, and items
// with other labels stay.
TEST_P(EveryKeychain, WriteLeavesItsItemAloneWithTheLabel) {
  onKeychain([&] {
    add("stale", "earlier pass");
    ASSERT_EQ(
        storeForeignInternetPassword(kLabel, "bob", "198.51.100.7", "smb", "foreign").exitStatus,
        0);
    add("bob", "kept", "OTHERPRINTER");

    add("alice", "granted");

    EXPECT_EQ(passwords(), "granted\n");
    const auto found = tool({"find-internet-password", "-l", kLabel});
    EXPECT_THAT(found.out, HasSubstr("attribute.user = alice\n"));
    EXPECT_EQ(passwords("OTHERPRINTER"), "kept\n");
  });
}

// Writes and removals started together, as by installers started at the same moment: each run
// takes its turn, and the keychain ends with one item, the last write's.
TEST_P(EveryKeychain, RunsStartedTogetherLeaveOneItem) {
  onKeychain([&] {
    add("stale", "earlier pass");
    std::vector<std::unique_ptr<ChildProcess>> runs;
    for (int i = 0; i < 4; ++i) {
      runs.push_back(std::make_unique<ChildProcess>(
          Arguments{KEYCHAIN_TOOL, "delete-internet-password", "-l", kLabel}));
      Arguments write = {KEYCHAIN_TOOL};
      for (const auto& argument : printServerWriteArguments("alice", kServer)) {
        write.push_back(argument);
      }
      runs.push_back(std::make_unique<ChildProcess>(write));
      runs.back()->writeInput("run " + std::to_string(i) + "\n");
    }
    for (auto& run : runs) run->closeInput();
    int written = 0;
    for (auto& run : runs) {
      const int status = run->exitCode(std::chrono::seconds(60));
      EXPECT_THAT(status, ::testing::AnyOf(0, 44)) << run->errorOutput();
      written += status == 0 ? 1 : 0;
    }
    EXPECT_GE(written, 4);
    const auto left = lines(passwords());
    EXPECT_LE(left.size(), 1u) << passwords();
    for (const auto& password : left) EXPECT_THAT(password, ::testing::StartsWith("run "));
  });
}

// What the pane does on a granted walk, with an item of an earlier pass and another client's item
// stored first: afterwards exactly the new item, and the other client's as it was.
TEST_P(EveryKeychain, GrantedWalkLeavesExactlyTheNewItem) {
  onKeychain([&] {
    add("stale", "earlier pass");
    const auto foreign = runProgram(
        "secret-tool", {"store", "--label=" + std::string(kLabel), "purpose", "foreign"}, "mine");
    ASSERT_EQ(foreign.exitStatus, 0) << foreign.err;

    EXPECT_EQ(tool({"delete-internet-password", "-l", kLabel}).exitStatus, 0);
    add("alice", "granted");

    const auto found = tool({"find-internet-password", "-l", kLabel});
    EXPECT_THAT(found.out, HasSubstr("attribute.user = alice\n"));
    EXPECT_THAT(found.out, ::testing::Not(HasSubstr("stale")));
    EXPECT_EQ(passwords(), "granted\n");
    const auto kept = runProgram("secret-tool", {"lookup", "purpose", "foreign"});
    EXPECT_EQ(kept.out, "mine");
  });
}

TEST_P(EveryKeychain, LockedCollectionIsUnlockedFirst) {
  onKeychain([&] {
    add("alice", "before the lock");
    keychain_->lockDefaultCollection();
    const auto written = boundedTool(printServerWriteArguments("bob", kServer), "while locked\n",
                                     {"KEYCHAIN_TOOL_ANSWER_TIMEOUT_MS=1500"});
    EXPECT_EQ(written.exitStatus, GetParam().lockedWriteStatus) << written.err;
    EXPECT_EQ(written.err, GetParam().lockedWriteMessage);
    EXPECT_EQ(written.out, "");
  });
}

// A keychain that shows no default collection, as a locked KeePassXC or a GNOME Keyring with no
// keyring made yet: locked, for every sub-command, and the write stores nothing elsewhere.
TEST_P(EveryKeychain, NoDefaultCollectionIsExitStatus11) {
  onKeychain([&] {
    try {
      keychain_->forgetDefaultCollection();
    } catch (const std::runtime_error& error) {
      GTEST_SKIP() << error.what();
    }
    for (const auto& [arguments, input] :
         {std::pair{printServerWriteArguments("alice", kServer), std::string("secret\n")},
          std::pair{Arguments{"delete-internet-password", "-l", kLabel}, std::string()},
          std::pair{Arguments{"find-internet-password", "-l", kLabel, "-w"}, std::string()}}) {
      SCOPED_TRACE(arguments.front());
      const auto result = tool(arguments, input);
      EXPECT_EQ(result.exitStatus, 11) << result.err;
      EXPECT_EQ(result.err,
                "keychain-tool: the keychain has no default collection: it is locked, or none has "
                "been made yet\n");
    }
  });
}

// The unlock question answered with the collection's password: the write and the read go through.
TEST_P(EveryKeychain, LockedCollectionWithTheUnlockAnsweredTakesTheWriteAndTheRead) {
  if (GetParam().answeredUnlockElsewhere) GTEST_SKIP() << GetParam().answeredUnlockElsewhere;
  onKeychain([&] {
    keychain_->lockDefaultCollection();
    const auto written = boundedTool(printServerWriteArguments("bob", kServer), "while locked\n");
    EXPECT_EQ(written.exitStatus, 0) << written.err;
    EXPECT_EQ(written.out + written.err, "");
    EXPECT_EQ(passwords(), "while locked\n");
  });
}

INSTANTIATE_TEST_SUITE_P(
    Keychains, EveryKeychain,
    ::testing::Values(
        KeychainCase{Keychain::gnomeKeyring, 11,
                     "keychain-tool: the keychain is locked: the unlock was refused, or no unlock "
                     "prompt can be shown\n",
                     true,
                     "the stand-in prompter cannot answer GNOME Keyring's unlock: gcr's prompter "
                     "hands the password over through an encrypted secret exchange (Diffie-Hellman "
                     "and AES) that it does not speak"},
        // An empty wallet password opens the wallet without a question: answered by nobody, as
        // in the locked, unanswered run.
        KeychainCase{Keychain::kwallet, 0, "", false, nullptr},
        KeychainCase{
            Keychain::keepassxc, 13,
            "keychain-tool: nobody answered the keychain's question within 1.5 s\n", true,
            "KeePassXC's unlock dialog is answered on Xvfb: "
            "AnsweredUnlock.LockedDatabaseUnlockedWithItsPasswordTakesTheWriteAndTheRead"}),
    [](const auto& info) {
      std::string name = keychainName(info.param.keychain);
      std::erase(name, '-');
      return name;
    });

// KeePassXC set to ask before it hands out a password or deletes an item; its questions are
// drawn off screen, where nobody answers them.
class KeychainThatAsks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateKeychain::available(Keychain::keepassxc)) GTEST_SKIP() << "keepassxc is missing";
    keychain_.emplace(Keychain::keepassxc, true);
  }

  // The test's steps, run again once on a fresh KeePassXC should it end on its own during them.
  void onKeychain(const std::function<void()>& steps) {
    onLiveKeychain([this] { return keychain_->stillRuns(); },
                   [this] {
                     keychain_.reset();
                     keychain_.emplace(Keychain::keepassxc, true);
                   },
                   steps);
  }

  void TearDown() override {
    if (keychain_ && !keychain_->stillRuns()) ADD_FAILURE() << "KeePassXC ended on its own";
  }

  std::optional<PrivateKeychain> keychain_;
};

// The item reports itself locked to a new client; the tool must ask for it rather than fail to
// read it.
// The question has the answer's bound, however much shorter a call's is: the run ends once the
// answer's bound has passed, not before.
TEST_F(KeychainThatAsks, GuardedReadAsksAndWaitsForTheAnswer) {
  onKeychain([&] {
    const auto added =
        runProgram(KEYCHAIN_TOOL, printServerWriteArguments("alice", kServer), "guarded\n");
    ASSERT_EQ(added.exitStatus, 0) << added.err;
    const auto asked = std::chrono::steady_clock::now();
    const auto read =
        boundedTool({"find-internet-password", "-l", kLabel, "-w"}, "",
                    {"KEYCHAIN_TOOL_CALL_TIMEOUT_MS=2000", "KEYCHAIN_TOOL_ANSWER_TIMEOUT_MS=4000"});
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::seconds(4));
    EXPECT_EQ(read.exitStatus, 13) << read.err;
    EXPECT_EQ(read.err, "keychain-tool: nobody answered the keychain's question within 4 s\n");
    EXPECT_EQ(read.out, "");
  });
}

TEST_F(KeychainThatAsks, UnansweredDeleteIsATimeOutAndKeepsTheItem) {
  onKeychain([&] {
    const auto added =
        runProgram(KEYCHAIN_TOOL, printServerWriteArguments("alice", kServer), "kept\n");
    ASSERT_EQ(added.exitStatus, 0) << added.err;
    const auto deleted = boundedTool({"delete-internet-password", "-l", kLabel}, "",
                                     {"KEYCHAIN_TOOL_ANSWER_TIMEOUT_MS=1000"});
    EXPECT_EQ(deleted.exitStatus, 13) << deleted.err;
    EXPECT_EQ(deleted.err, "keychain-tool: nobody answered the keychain's question within 1 s\n");
    const auto found = runProgram(KEYCHAIN_TOOL, {"find-internet-password", "-l", kLabel});
    EXPECT_EQ(found.exitStatus, 0) << found.err;
  });
}

// An X server of the test's own, on the first free display number, where KeePassXC's questions
// are shown and answered with xdotool.
struct VirtualDisplay {
  VirtualDisplay()
      : server(std::vector<std::string>{findOnPath("Xvfb"), "-displayfd", "1", "-nolisten", "tcp",
                                        "-noreset", "-screen", "0", "1280x800x24"}) {
    if (const auto number = server.readLine(std::chrono::seconds(10))) name = ":" + *number;
  }
  ~VirtualDisplay() {
    server.signal(SIGTERM);
    server.waitForExit();
  }
  ChildProcess server;
  std::string name;
};

// KeePassXC asking before it hands out a password or deletes an item, its questions answered as a
// person would, with a key. Drawing on Xvfb while the whole suite runs may hold KeePassXC's calls
// longer than the tool's usual bound.
const std::vector<std::string> kPatientCalls = {"KEYCHAIN_TOOL_CALL_TIMEOUT_MS=60000"};

class AnsweredQuestions : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateKeychain::available(Keychain::keepassxc)) GTEST_SKIP() << "keepassxc is missing";
    if (findOnPath("Xvfb").empty() || findOnPath("xdotool").empty()) {
      GTEST_SKIP() << "Xvfb or xdotool is not installed (packages xvfb, xdotool)";
    }
    display_.emplace();
    ASSERT_FALSE(display_->name.empty()) << "Xvfb did not start";
    keychain_.emplace(Keychain::keepassxc, asks(), display_->name);
  }

  // Whether KeePassXC asks before it hands out a password or deletes an item.
  virtual bool asks() const { return true; }

  void TearDown() override {
    if (keychain_ && !keychain_->stillRuns()) ADD_FAILURE() << "KeePassXC ended on its own";
  }

  // Stores the guarded item, then runs the test's steps; both again once on a fresh KeePassXC
  // should it end on its own during them.
  void withGuardedItem(const std::function<void()>& steps) {
    onKeychain([&] {
      const auto added =
          runProgram(KEYCHAIN_TOOL, printServerWriteArguments("alice", kServer), "guarded\n");
      ASSERT_EQ(added.exitStatus, 0) << added.err;
      steps();
    });
  }

  // The test's steps, run again once on a fresh KeePassXC should it end on its own during them.
  void onKeychain(const std::function<void()>& steps) {
    onLiveKeychain([this] { return keychain_->stillRuns(); },
                   [this] {
                     keychain_.reset();
                     keychain_.emplace(Keychain::keepassxc, asks(), display_->name);
                   },
                   steps);
  }

  // The first window on the test's display whose title holds `title`, if one shows.
  std::optional<std::string> windowTitled(const std::string& title) {
    const auto found =
        runProgram("/usr/bin/env", {"DISPLAY=" + display_->name, findOnPath("xdotool"), "search",
                                    "--onlyvisible", "--name", title});
    if (found.exitStatus != 0 || found.out.empty()) return std::nullopt;
    return found.out.substr(0, found.out.find('\n'));
  }

  // Presses `key` in the question whose title holds `title` until the question has gone: a window
  // just mapped may not take keys yet. 30 s at most: the keychain is slow to draw on a busy
  // machine.
  // False as well once `asking` has ended without a question shown.
  bool answer(const std::string& title, const std::string& key, ChildProcess& asking) {
    return answer(title, std::vector<Arguments>{{"key", key}}, asking);
  }

  // As above, with each of `presses` (an xdotool command and its arguments but the window, such
  // as {"type", "text"}) sent to the question in turn.
  bool answer(const std::string& title, const std::vector<Arguments>& presses,
              ChildProcess& asking) {
    bool pressed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!pressed && asking.waitForExit(std::chrono::milliseconds(0))) return false;
      const auto window = windowTitled(title);
      if (!window) {
        if (pressed) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        continue;
      }
      // The key may close the question before xdotool is done with its window, which xdotool
      // then reports as a failure: a key sent to a shown question counts as pressed, whatever
      // xdotool says; what the question's answer did is checked by the test.
      for (const auto& press : presses) {
        Arguments command = {"DISPLAY=" + display_->name, findOnPath("xdotool"), press.front(),
                             "--window", *window};
        command.insert(command.end(), press.begin() + 1, press.end());
        runProgram("/usr/bin/env", command);
      }
      pressed = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return false;
  }

  std::optional<VirtualDisplay> display_;
  std::optional<PrivateKeychain> keychain_;
};

// The keychain reports a cancelled removal as done; the tool looks again and says otherwise.
TEST_F(AnsweredQuestions, CancelledDeleteIsExitStatus12AndTheItemStays) {
  withGuardedItem([&] {
    ChildProcess deleting({KEYCHAIN_TOOL, "delete-internet-password", "-l", kLabel}, kPatientCalls);
    deleting.closeInput();
    ASSERT_TRUE(answer("Delete entry", "Escape", deleting))
        << "no delete confirmation was shown: " << deleting.errorOutput();
    EXPECT_EQ(deleting.exitCode(std::chrono::seconds(30)), 12);
    EXPECT_EQ(deleting.errorOutput(),
              "keychain-tool: the keychain kept 1 of the 1 items: the removal was refused or "
              "dismissed\n");
    EXPECT_EQ(runProgram(KEYCHAIN_TOOL, {"find-internet-password", "-l", kLabel}).exitStatus, 0);
  });
}

TEST_F(AnsweredQuestions, GuardedReadDeniedIsExitStatus11) {
  withGuardedItem([&] {
    ChildProcess reading({KEYCHAIN_TOOL, "find-internet-password", "-l", kLabel, "-w"},
                         kPatientCalls);
    reading.closeInput();
    ASSERT_TRUE(answer("Access Request", "Escape", reading))
        << "no access question was shown: " << reading.errorOutput();
    EXPECT_EQ(reading.readLine(std::chrono::seconds(30)), std::nullopt);
    EXPECT_EQ(reading.exitCode(std::chrono::seconds(30)), 11);
    EXPECT_EQ(reading.errorOutput(),
              "keychain-tool: an item is locked: the access was refused, or no question can be "
              "asked\n");
  });
}

TEST_F(AnsweredQuestions, GuardedReadAllowedGivesThePassword) {
  withGuardedItem([&] {
    ChildProcess reading({KEYCHAIN_TOOL, "find-internet-password", "-l", kLabel, "-w"},
                         kPatientCalls);
    reading.closeInput();
    ASSERT_TRUE(answer("Access Request", "Return", reading))
        << "no access question was shown: " << reading.errorOutput();
    EXPECT_EQ(reading.readLine(std::chrono::seconds(30)), "guarded");
    EXPECT_EQ(reading.exitCode(std::chrono::seconds(30)), 0) << reading.errorOutput();
  });
}

// KeePassXC asking nothing but the database's password once it is locked.
class AnsweredUnlock : public AnsweredQuestions {
 protected:
  bool asks() const override { return false; }
};

// The tool asks for the locked database to be unlocked; the password typed into KeePassXC's unlock
// dialog opens it, and the write and the read that follows go through.
TEST_F(AnsweredUnlock, LockedDatabaseUnlockedWithItsPasswordTakesTheWriteAndTheRead) {
  onKeychain([&] {
    const std::string password = keychain_->unlockPassword();
    ASSERT_FALSE(password.empty()) << "the private keychain kept no unlock password";
    keychain_->lockDefaultCollection();
    Arguments arguments = {KEYCHAIN_TOOL};
    for (const auto& argument : printServerWriteArguments("bob", kServer)) {
      arguments.push_back(argument);
    }
    ChildProcess writing(arguments, kPatientCalls);
    writing.writeInput("while locked\n");
    writing.closeInput();
    // Whatever an earlier try left in the field is replaced.
    ASSERT_TRUE(answer("Unlock Database",
                       {{"key", "ctrl+a"}, {"type", password}, {"key", "Return"}}, writing))
        << "no unlock dialog was shown, or it stayed open: " << writing.errorOutput();
    EXPECT_EQ(writing.exitCode(std::chrono::seconds(30)), 0) << writing.errorOutput();
    EXPECT_EQ(writing.errorOutput(), "");
    const auto read =
        boundedTool({"find-internet-password", "-l", kLabel, "-w"}, "", kPatientCalls);
    EXPECT_EQ(read.exitStatus, 0) << read.err;
    EXPECT_EQ(read.out, "while locked\n");
  });
}

// The run again on a fresh keychain comes only after the keychain ended, and only once; any other
// failure is reported as it came.
TEST(OnLiveKeychain, RunsAgainOnlyOnceAndOnlyAfterTheKeychainEnded) {
  const struct {
    const char* name;
    std::vector<bool> endsInRun;   // whether the keychain has ended after each run
    std::vector<bool> failsInRun;  // whether each run fails
    int runs;
    bool failureReported;
  } cases[] = {
      {"alive and passing", {false}, {false}, 1, false},
      {"alive and failing", {false}, {true}, 1, true},
      {"ended, then passing", {true, false}, {true, false}, 2, false},
      {"ended, then failing", {true, false}, {true, true}, 2, true},
      {"ended twice", {true, true}, {false, false}, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int runs = 0;
    int restarts = 0;
    const auto runOnce = [&] {
      onLiveKeychain([&] { return !c.endsInRun.at(runs - 1); }, [&] { ++restarts; },
                     [&] {
                       ++runs;
                       EXPECT_FALSE(c.failsInRun.at(runs - 1)) << "run " << runs;
                     });
    };
    if (c.failureReported) {
      EXPECT_NONFATAL_FAILURE(runOnce(), "run " + std::to_string(c.runs));
    } else {
      runOnce();
    }
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(restarts, c.runs - 1);
  }
}

TEST(OnLiveKeychain, FatalFailureOnALiveKeychainStaysFatal) {
  EXPECT_FATAL_FAILURE(onLiveKeychain([] { return true; }, [] {}, [] { FAIL() << "stopped"; }),
                       "stopped");
}

// libsecret's key exchange now and then fails with KWallet (a public key a byte short); each
// failure costs the member's write unless the tool tries again on a new session.
TEST(KWalletSoak, NoWriteOrReadIsLost) {
  if (!PrivateKeychain::available(Keychain::kwallet)) GTEST_SKIP() << "kwalletd5 is missing";
  PrivateKeychain keychain(Keychain::kwallet);
  int failures = 0;
  for (int round = 0; round < 300; ++round) {
    const std::string password = "round " + std::to_string(round);
    const auto added =
        runProgram(KEYCHAIN_TOOL, printServerWriteArguments("alice", kServer), password + "\n");
    const auto read = runProgram(KEYCHAIN_TOOL, {"find-internet-password", "-l", kLabel, "-w"});
    const auto deleted = runProgram(KEYCHAIN_TOOL, {"delete-internet-password", "-l", kLabel});
    if (added.exitStatus != 0 || read.out != password + "\n" || deleted.exitStatus != 0) {
      ++failures;
      ADD_FAILURE() << "round " << round << ": " << added.err << read.err << deleted.err;
      if (failures > 5) break;
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace keychain_tool
