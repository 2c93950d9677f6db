// The pane with the real keychain tool, started by the real launcher, in a private keychain.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "build_settings/build_settings.h"
#include "host/app/view_loader.h"
#include "pane/my_installer_pane.h"
#include "testing/fakes/fake_http_transport.h"
#include "testing/fakes/fixed_clock.h"
#include "testing/fakes/recording_pane_host.h"
#include "testing/private_keychain.h"
#include "testing/program_run.h"
#include "testing/watched_launcher.h"

namespace pane {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// secret-tool prints the item's own fields on standard output and its attributes on error.
struct Item {
  std::string secret;
  std::string fields;
  std::string attributes;
};

// Copies raw bytes, so the NULs that separate the entries of a /proc file stay in the result. A
// file that cannot be opened gives an empty string.
std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Drives the pane through its loaded view and looks at the outcome with a separate secret-tool
// search. Members are destroyed in reverse order, so the view goes before the pane, the pane
// before its host, transport, clock and launcher, and the private keychain last.
class PaneKeychainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing_support::PrivateKeychain::available()) {
      GTEST_SKIP() << "gnome-keyring-daemon is not installed";
    }
    // Built here rather than with the fixture, so that a skipped test never starts a keychain.
    keychain_.emplace();
    view_ = host::loadViewFile(PANE_VIEW_DESCRIPTION, pane_);
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
    char pattern[] = "/tmp/pane-keychain-test-XXXXXX";
    folder_ = mkdtemp(pattern);
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp, when no folder has been made and the path is still
    // empty.
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  void fill(const std::string& login, const std::string& password) {
    view_.view->find<host::TextField>("login")->setStringValue(login);
    view_.view->find<host::TextField>("password")->setStringValue(password);
  }
  std::string status() const { return view_.view->find<host::TextField>("status")->stringValue(); }

  // Every item labelled as the pane labels its item, as another client of the keychain sees it.
  std::vector<Item> storedItems() {
    // The keychain tool runs beside the test as a process of its own; a search made before it ends
    // could miss a write or still see an item being removed.
    launcher_.waitForLastRun();
    const auto found =
        testing_support::runProgram("secret-tool", {"search", "--all", "label", "WENDIXPRINTER"});
    std::vector<Item> items;
    std::size_t at = 0;
    // The marker is 9 characters long. For "secret = wonderland" at position 0 the newline is at
    // 19, so 19 - 0 - 9 = 10 characters are taken; an empty secret gives length 0. Every item
    // receives the whole of both outputs, so fields and attributes describe one item only when the
    // search found just one.
    while ((at = found.out.find("secret = ", at)) != std::string::npos) {
      const auto end = found.out.find('\n', at);
      items.push_back({found.out.substr(at + 9, end - at - 9), found.out, found.err});
      at = end;
    }
    return items;
  }

  // A tool that waits before doing what the real one does.
  std::string slowTool(const char* seconds) {
    const auto path = folder_ / "slow-keychain-tool";
    // The temporary stream closes at the end of this statement; the system refuses to run a script
    // that is still open for writing. With exec the real tool takes over the same process id and
    // standard input, and "$@" passes each argument on whole.
    std::ofstream(path) << "#!/bin/sh\nsleep " << seconds << "\nexec '" << KEYCHAIN_TOOL
                        << "' \"$@\"\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  std::optional<testing_support::PrivateKeychain> keychain_;
  fakes::RecordingPaneHost host_;
  fakes::FakeHttpTransport transport_{R"({"access":true})"};
  fakes::FixedClock clock_;
  testing_support::WatchedLauncher launcher_;
  MyInstallerPane pane_{host_, {transport_, clock_, launcher_}};
  host::LoadedView view_;
  fs::path folder_;
};

TEST_F(PaneKeychainTest, GrantedExitLeavesExactlyOneItemWithTheGivenAttributes) {
  fill("jean dupont", "mot de passe \xC3\xA9");
  pane_.didEnterPane(host::InstallerDirectionForward);
  ASSERT_TRUE(pane_.shouldExitPane(host::InstallerDirectionForward));

  const auto items = storedItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].secret, "mot de passe \xC3\xA9");
  EXPECT_THAT(items[0].fields, HasSubstr("schema = org.gnome.keyring.NetworkPassword"));
  EXPECT_THAT(items[0].fields, HasSubstr("label = WENDIXPRINTER"));
  // Each line is sought as a substring, so a text without a newline matches a longer value too.
  // The fourth trusted application ends in a newline, which pins its value as empty.
  for (const std::string& line : std::vector<std::string>{
           "attribute.user = jean dupont",
           "attribute.server = " + std::string(build_settings::printServerAddress),
           std::string("attribute.kind = Network Password"),
           std::string("attribute.label = WENDIXPRINTER"),
           std::string("attribute.trusted-app-1 = /System/Library/CoreServices/NetAuthAgent.app"),
           std::string("attribute.trusted-app-2 = /System/Library/CoreServices/NetAuthAgent.app/"
                       "Contents/MacOS/NetAuthSysAgent"),
           std::string("attribute.trusted-app-3 = group://NetAuth"),
           std::string("attribute.trusted-app-4 = \n"),
       }) {
    EXPECT_THAT(items[0].attributes, HasSubstr(line));
  }
}

// Go Back with an empty password is checked like any exit; granted, the item holds the empty
// password, and the host hears it was stored.
TEST_F(PaneKeychainTest, AGrantedEmptyPasswordIsStored) {
  fill("alice", "");
  pane_.didEnterPane(host::InstallerDirectionForward);
  ASSERT_TRUE(pane_.shouldExitPane(host::InstallerDirectionBackward));

  const auto items = storedItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].secret, "");
  EXPECT_THAT(items[0].attributes, HasSubstr("attribute.user = alice\n"));
  // storedItems has already waited for the tool to end, so this idle call can pass the outcome of
  // the write on to the host.
  pane_.hostIsIdle();
  ASSERT_FALSE(host_.writes.empty());
  EXPECT_EQ(host_.writes.back().state, host::CredentialWriteState::stored);
}

TEST_F(PaneKeychainTest, EnteringRemovesAnEarlierItemAndARefusedCheckStoresNone) {
  fill("earlier", "earlier-password");
  pane_.didEnterPane(host::InstallerDirectionForward);
  ASSERT_TRUE(pane_.shouldExitPane(host::InstallerDirectionForward));
  // Proves there is an item to remove; without it the empty result at the end would show nothing.
  ASSERT_EQ(storedItems().size(), 1u);

  transport_.setReply(R"({"message":"Invalid login or password"})");
  pane_.didEnterPane(host::InstallerDirectionBackward);
  EXPECT_FALSE(pane_.shouldExitPane(host::InstallerDirectionForward));
  EXPECT_TRUE(storedItems().empty());
}

TEST_F(PaneKeychainTest, GoingBackAndPassingAgainKeepsOnlyTheSecondLogin) {
  fill("first", "first-password");
  pane_.didEnterPane(host::InstallerDirectionForward);
  ASSERT_TRUE(pane_.shouldExitPane(host::InstallerDirectionForward));
  // The leading dash and the quotes would be taken for an option or for shell syntax if the login
  // did not reach the tool as one plain argument value.
  fill("-second 'login'", "second \"password\"");
  pane_.didEnterPane(host::InstallerDirectionBackward);
  ASSERT_TRUE(pane_.shouldExitPane(host::InstallerDirectionBackward));

  const auto items = storedItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].secret, "second \"password\"");
  EXPECT_THAT(items[0].attributes, HasSubstr("attribute.user = -second 'login'\n"));
}

// Removal and write are separate runs of the tool. If they overlapped, a removal that finished
// last would delete the new item, so the write has to take effect after it.
TEST_F(PaneKeychainTest, AWriteAskedForWhileTheRemovalRunsStillLeavesTheItem) {
  fill("alice", "wonderland");
  pane_.didEnterPane(host::InstallerDirectionForward);  // an item of an earlier pass
  ASSERT_TRUE(pane_.shouldExitPane(host::InstallerDirectionForward));
  launcher_.waitForLastRun();

  // Replaced only after the first write has ended, so an item exists. From here each run takes at
  // least a second, which keeps the removal going while the exit asks for its write.
  launcher_.replaceProgram(slowTool("1"));
  pane_.didEnterPane(host::InstallerDirectionBackward);
  ASSERT_TRUE(pane_.shouldExitPane(host::InstallerDirectionForward));
  const auto items = storedItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].secret, "wonderland");
}

TEST_F(PaneKeychainTest, ThePasswordIsInNoArgumentListOrEnvironmentOfTheTool) {
  const std::string password = "a-password-nobody-else-sees";
  // The delay keeps the process alive long enough for its /proc entries to be read.
  launcher_.replaceProgram(slowTool("1"));
  fill("alice", password);
  pane_.didEnterPane(host::InstallerDirectionForward);
  ASSERT_TRUE(pane_.shouldExitPane(host::InstallerDirectionForward));
  const auto pid = launcher_.lastRunId();
  ASSERT_TRUE(pid.has_value());
  const fs::path proc = "/proc/" + std::to_string(*pid);
  // The spawn returns while the new program is still being set up: wait for its arguments.
  std::string cmdline;
  // At most 100 waits of 5 ms, about half a second, which fits within the script's one second of
  // sleep. The loop stops at the first non-empty read.
  for (int tries = 0; cmdline.empty() && tries < 100; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cmdline = fileText(proc / "cmdline");
  }
  // Finding the login shows that the arguments read are those of the write; an empty or different
  // command line would pass the password check without proving anything.
  EXPECT_THAT(cmdline, HasSubstr("alice")) << "the write is the process looked at";
  EXPECT_THAT(cmdline, Not(HasSubstr(password)));
  EXPECT_THAT(fileText(proc / "environ"), Not(HasSubstr(password)));
  // The item must still arrive, so the password is absent from both places although the write
  // worked.
  EXPECT_EQ(storedItems().size(), 1u);
}

TEST_F(PaneKeychainTest, AMissingOrFailingToolChangesNothingTheUserSees) {
  // The first path cannot be started at all; the second starts and ends with a failure status.
  // Both must leave the exit granted and the status text empty.
  for (const char* tool : {"/nonexistent/keychain-tool", "/bin/false"}) {
    launcher_.replaceProgram(tool);
    fill("alice", "wonderland");
    pane_.didEnterPane(host::InstallerDirectionForward);
    EXPECT_TRUE(host_.continueEnabled());
    EXPECT_TRUE(pane_.shouldExitPane(host::InstallerDirectionForward)) << tool;
    EXPECT_EQ(status(), "") << tool;
  }
  // The search runs secret-tool by itself, not through the launcher, so the replaced program does
  // not affect it.
  EXPECT_TRUE(storedItems().empty());
}

// The tool's argument list would end the account at the NUL and store the item for "ali".
TEST_F(PaneKeychainTest, ALoginHoldingANulIsNeverStoredCutShort) {
  // The length is given because the constructor from a plain literal would stop at the NUL: 3
  // letters, the NUL and 19 more characters make 23.
  const std::string login("ali\0ce-with-a-long-tail", 23);
  pane_.didEnterPane(host::InstallerDirectionForward);
  // Called directly, past the text fields and the service's check, so that the login reaches the
  // storing step with its NUL.
  pane_.storeLogin(login, "password-of-alice");

  EXPECT_TRUE(storedItems().empty());
  // Searches by user, so an item stored under the shortened login would be found whatever its
  // label.
  const auto cutShort =
      testing_support::runProgram("secret-tool", {"search", "--all", "user", "ali"});
  EXPECT_EQ(cutShort.out, "");
}

}  // namespace
}  // namespace pane
