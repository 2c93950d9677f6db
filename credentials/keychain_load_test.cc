// The pane's keychain work under load, with the real keychain tool and launcher in a private
// keychain: a thousand rapid enter / granted-exit cycles leave exactly one item, holding the last
// login, and no process of the pane's waits unreaped beyond the last run; a tool killed in the
// middle of its run, or a locked keychain, changes none of the pane's answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/contract/controls.h"
#include "pane/my_installer_pane.h"
#include "testing/fakes/fake_http_transport.h"
#include "testing/fakes/fixed_clock.h"
#include "testing/fakes/recording_pane_host.h"
#include "testing/private_keychain.h"
#include "testing/program_run.h"
#include "testing/watched_launcher.h"

namespace credentials {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kCycles = 1000;

// What the user sees of one pass through the pane: the Continue button once the pane is shown,
// the exit check's answer and every text the status line showed meanwhile.
struct Answers {
  bool continueEnabled = false;
  bool mayLeave = false;
  std::vector<std::string> statusChanges;

  bool operator==(const Answers&) const = default;
};

void PrintTo(const Answers& answers, std::ostream* out) {
  *out << "continue " << answers.continueEnabled << ", leave " << answers.mayLeave << ", status";
  for (const auto& text : answers.statusChanges) *out << " '" << text << "'";
}

const Answers kGrantedPass{true, true, {"Loading...", ""}};

// The processes whose parent is this one, with their states ('Z' for a zombie).
std::vector<std::pair<pid_t, char>> childProcesses() {
  std::vector<std::pair<pid_t, char>> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;  // gone meanwhile
    // "pid (comm) state ppid ...", where comm may hold blanks and parentheses.
    const auto afterName = line.rfind(')');
    if (afterName == std::string::npos) continue;
    char state = 0;
    pid_t parent = 0;
    std::istringstream(line.substr(afterName + 1)) >> state >> parent;
    if (parent == ::getpid()) children.emplace_back(std::stoi(name), state);
  }
  return children;
}

class KeychainLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing_support::PrivateKeychain::available()) {
      GTEST_SKIP() << "gnome-keyring-daemon is not installed";
    }
    keychain_.emplace();
    // This build's tool, whatever tool the pane was built to run.
    launcher_.replaceProgram(KEYCHAIN_TOOL);
    pane_.setBrelmLogin(login_);
    pane_.setBrelmPassword(password_);
    pane_.setTestDebug(status_);
    status_->setDisplayObserver(
        [this](const host::Control&) { statusChanges_.push_back(status_->stringValue()); });
  }

  // Shows the pane with the entries typed and tries to leave it, as a user does.
  Answers pass(const std::string& login, const std::string& password) {
    login_->setStringValue(login);
    password_->setStringValue(password);
    statusChanges_.clear();
    host_.nextEnabled.clear();
    pane_.didEnterPane(host::InstallerDirectionForward);
    Answers answers;
    answers.continueEnabled = host_.continueEnabled();
    answers.mayLeave = pane_.shouldExitPane(host::InstallerDirectionForward);
    answers.statusChanges = statusChanges_;
    return answers;
  }

  // The accounts of every item labelled as the pane labels its item, once the last run is over.
  std::vector<std::string> storedAccounts() {
    launcher_.waitForLastRun();
    const auto found =
        testing_support::runProgram("secret-tool", {"search", "--all", "label", "WENDIXPRINTER"});
    std::vector<std::string> accounts;
    constexpr std::string_view kUser = "attribute.user = ";
    for (auto at = found.err.find(kUser); at != std::string::npos;
         at = found.err.find(kUser, at + 1)) {
      const auto end = found.err.find('\n', at);
      accounts.push_back(found.err.substr(at + kUser.size(), end - at - kUser.size()));
    }
    return accounts;
  }

  std::string storedSecret() {
    launcher_.waitForLastRun();
    const auto found =
        testing_support::runProgram("secret-tool", {"lookup", "label", "WENDIXPRINTER"});
    return found.out;
  }

  // A tool that waits before it does what the real one does, long enough to be killed meanwhile.
  std::string slowTool() {
    const auto path = folder_ / "slow-keychain-tool";
    std::ofstream(path) << "#!/bin/sh\nsleep 5\nexec '" << KEYCHAIN_TOOL << "' \"$@\"\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  void killLastRun() {
    const auto pid = launcher_.lastRunId();
    ASSERT_TRUE(pid.has_value());
    ::kill(static_cast<pid_t>(*pid), SIGKILL);
  }

  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  std::optional<testing_support::PrivateKeychain> keychain_;
  fakes::RecordingPaneHost host_;
  fakes::FakeHttpTransport transport_{R"({"access":true})"};
  fakes::FixedClock clock_;
  testing_support::WatchedLauncher launcher_;
  pane::MyInstallerPane pane_{host_, {transport_, clock_, launcher_}};
  std::shared_ptr<host::TextField> login_ = std::make_shared<host::TextField>("login");
  std::shared_ptr<host::SecureTextField> password_ =
      std::make_shared<host::SecureTextField>("password");
  std::shared_ptr<host::TextField> status_ = std::make_shared<host::TextField>("status");
  std::vector<std::string> statusChanges_;
  fs::path folder_ = [] {
    char pattern[] = "/tmp/keychain-load-test-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return made != nullptr ? fs::path(made) : fs::path();
  }();
};

TEST_F(KeychainLoadTest, AThousandRapidCyclesLeaveOneItemWithTheLastLoginAndNoZombies) {
  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    const auto answers = pass("user " + std::to_string(cycle), "password " + std::to_string(cycle));
    ASSERT_EQ(answers, kGrantedPass) << "cycle " << cycle;
  }

  // The last run, the write, may still be going on or wait to be reaped; nothing else may.
  const auto lastRun = launcher_.lastRunId();
  for (const auto& [pid, state] : childProcesses()) {
    EXPECT_TRUE(lastRun && pid == *lastRun) << "process " << pid << " in state " << state;
  }
  EXPECT_THAT(storedAccounts(), ElementsAre("user " + std::to_string(kCycles)));
  EXPECT_EQ(storedSecret(), "password " + std::to_string(kCycles));
  EXPECT_THAT(childProcesses(), IsEmpty());
}

TEST_F(KeychainLoadTest, AToolKilledMidRunChangesNoAnswer) {
  ASSERT_FALSE(folder_.empty());
  ASSERT_EQ(pass("earlier", "earlier-password"), kGrantedPass);

  launcher_.replaceProgram(slowTool());
  login_->setStringValue("killed");
  password_->setStringValue("killed-password");
  statusChanges_.clear();
  pane_.didEnterPane(host::InstallerDirectionForward);
  const bool continueEnabled = host_.continueEnabled();
  killLastRun();  // the removal
  const bool mayLeave = pane_.shouldExitPane(host::InstallerDirectionForward);
  EXPECT_EQ((Answers{continueEnabled, mayLeave, statusChanges_}), kGrantedPass);
  killLastRun();  // the write

  // Killed in the middle of talking to the keychain, at any moment: still no answer changes.
  launcher_.replaceProgram(KEYCHAIN_TOOL);
  for (const auto delay : {0ms, 2ms, 5ms, 10ms, 20ms}) {
    login_->setStringValue("cut short");
    statusChanges_.clear();
    pane_.didEnterPane(host::InstallerDirectionForward);
    const bool enabled = host_.continueEnabled();
    const bool leave = pane_.shouldExitPane(host::InstallerDirectionForward);
    std::this_thread::sleep_for(delay);
    killLastRun();
    EXPECT_EQ((Answers{enabled, leave, statusChanges_}), kGrantedPass) << delay.count() << " ms";
  }

  // The keychain is none the worse: the next pass stores its item as ever.
  EXPECT_EQ(pass("after", "after-password"), kGrantedPass);
  EXPECT_THAT(storedAccounts(), ElementsAre("after"));
}

TEST_F(KeychainLoadTest, ALockedKeychainChangesNoAnswer) {
  ASSERT_EQ(pass("earlier", "earlier-password"), kGrantedPass);
  launcher_.waitForLastRun();
  keychain_->lockDefaultCollection();

  EXPECT_EQ(pass("while locked", "locked-password"), kGrantedPass);
  EXPECT_EQ(pass("again", "again-password"), kGrantedPass);
  launcher_.waitForLastRun();
  EXPECT_THAT(childProcesses(), IsEmpty());
}

}  // namespace
}  // namespace credentials
