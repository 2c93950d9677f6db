// The print agent end to end, as root, in a network of the test's own where the print server's
// address is on the loopback interface: a private spooler (cupsd), a print server that demands
// Basic authentication and checks it through PAM (ippeveprinter), a private keychain and session
// bus, the setup program's queues, the installer's automation mode against the stand-in member
// service, the agent, `lp` and a GTK application under Xvfb.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "build_settings/build_settings.h"
#include "testing/child_process.h"
#include "testing/print_world.h"
#include "testing/program_run.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::ChildProcess;
using testing_support::runProgram;

constexpr char kOffice[] = "brelm-office";
constexpr char kDraft[] = "brelm-draft";
const std::string kServer(build_settings::printServerAddress);
const std::string kDevice =
    "ipps://" + kServer + ":" + std::to_string(build_settings::printServerPort) + "/ipp/print";

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t countOf(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

template <typename Probe>
bool within(std::chrono::milliseconds wait, Probe probe) {
  const auto end = std::chrono::steady_clock::now() + wait;
  while (!probe()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

void setVariable(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

// The stand-in member service with accounts of the test's own.
class MemberService {
 public:
  explicit MemberService(const std::vector<testing_support::PrintServerAccount>& accounts)
      : folder_("print-agent-service") {
    json list = json::array();
    for (const auto& account : accounts) {
      const auto entry = runProgram(
          DEV_SERVICE_PROGRAM, {"hash-password", "--login", account.login, "--iterations", "1000"},
          account.password + "\n");
      list.push_back(json::parse(entry.out));
    }
    const std::string file = folder_.path() + "/accounts.json";
    std::ofstream(file) << json{{"accounts", list}}.dump();
    const std::string port = std::to_string(TEST_ENDPOINT_PORT);
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        DEV_SERVICE_PROGRAM, "--port", port, "--cert", DEV_PKI_DIR "/server.pem", "--key",
        DEV_PKI_DIR "/server.key", "--accounts", file, "--token-multiplier",
        std::to_string(build_settings::tokenMultiplier)});
    const auto line = process_->readLine();
    if (!line || line->find("listening") == std::string::npos) {
      process_->signal(SIGTERM);
      process_->waitForExit();
      throw std::runtime_error("brelm-dev-service did not start: " + line.value_or("") +
                               process_->errorOutput());
    }
  }
  ~MemberService() {
    process_->signal(SIGTERM);
    process_->waitForExit();
  }

 private:
  testing_support::PrivateFolder folder_;
  std::unique_ptr<ChildProcess> process_;
};

// The installer's automation mode through one granted attempt; true when it reached the summary.
bool grantThroughTheInstaller(const std::string& login, const std::string& password) {
  ChildProcess installer({INSTALLER_HOST_PROGRAM, "--script", "--plugin", PANE_BUNDLE});
  std::string last;
  const auto send = [&](const json& event) {
    installer.writeInput(event.dump() + "\n");
    last = installer.readLine().value_or("{}");
    return json::parse(last);
  };
  send({{"do", "continue"}});
  send({{"do", "type"}, {"field", "login"}, {"text", login}});
  send({{"do", "paste"}, {"field", "password"}, {"text", password}});
  const bool granted = send({{"do", "continue"}})["step"] == "summary";
  installer.closeInput();
  installer.waitForExit();
  EXPECT_TRUE(granted) << last;
  return granted;
}

// The installer shown again up to its pane, which removes the stored item, and left there.
void enterThePaneAgain() {
  ChildProcess installer({INSTALLER_HOST_PROGRAM, "--script", "--plugin", PANE_BUNDLE});
  installer.writeInput(json{{"do", "continue"}}.dump() + "\n");
  EXPECT_EQ(json::parse(installer.readLine().value_or("{}"))["step"], "pane");
  installer.closeInput();
  installer.waitForExit();
}

// How many items a listing of the keychain tool shows.
std::size_t itemsIn(const std::string& listing) { return countOf("\n" + listing, "\nlabel = "); }

std::string queueItems() { return runProgram(KEYCHAIN_TOOL, {"find-print-queue-passwords"}).out; }

class PrintAgentEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    skipped_ = testing_support::printWorldUnavailable();
    std::string why;
    if (skipped_.empty() && !testing_support::enterPrivateNetwork(kServer, why)) {
      skipped_ = "no network of the test's own: " + why;
    }
  }

  void SetUp() override {
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
  }

  // Everything but the agent, with the member service granting `login` with `password`, and the
  // print server taking `serverPassword` for it.
  void startWorld(const std::string& login, const std::string& password,
                  const std::string& serverPassword, bool spoolerRunning = true) {
    world_ = std::make_unique<testing_support::PrintWorld>(
        build_settings::printServerPort,
        std::vector<testing_support::PrintServerAccount>{{login, serverPassword}}, spoolerRunning);
    service_ = std::make_unique<MemberService>(
        std::vector<testing_support::PrintServerAccount>{{login, password}});
    folder_ = std::make_unique<testing_support::PrivateFolder>("print-agent-test");
    document_ = testing_support::writeOnePagePdf(folder_->path());
    notifications_ = folder_->path() + "/notifications";
    setVariable("BRELM_TEST_INSTALLER_MARK", folder_->path() + "/installer-started");
    notificationServer_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{NOTIFICATION_SERVER, notifications_});
    ASSERT_EQ(notificationServer_->readLine(), "ready");
    if (spoolerRunning) setUpQueues();
  }

  // The setup's record of its queues is the test's own, not the machine's.
  std::vector<std::string> setupArguments(std::vector<std::string> more = {}) const {
    more.insert(more.begin(), {"--state-file", folder_->path() + "/setup-queues"});
    return more;
  }

  void setUpQueues() {
    const auto setup = runProgram(PRINTERS_SETUP, setupArguments());
    ASSERT_EQ(setup.exitStatus, 0) << setup.out << setup.err;
  }

  void startAgent() {
    agent_ = std::make_unique<ChildProcess>(std::vector<std::string>{PRINT_AGENT});
  }

  // The agent's log so far, once it has ended.
  std::string stopAgent() {
    if (!agent_) return {};
    agent_->signal(SIGTERM);
    EXPECT_EQ(agent_->exitCode(), 0);
    std::string log = agent_->errorOutput();
    agent_.reset();
    return log;
  }

  void TearDown() override {
    const std::string log = stopAgent();
    if (HasFailure()) {
      std::cerr << "agent's log:\n" << log;
      if (world_) std::cerr << "spooler's log:\n" << readFile(world_->spooler().errorLog());
    }
    notificationServer_.reset();
    service_.reset();
    world_.reset();
    folder_.reset();
    ::unsetenv("BRELM_TEST_INSTALLER_MARK");
  }

  // Submits the document with `lp` and returns the job's id.
  std::string submit(const std::string& queue) {
    const auto lp = runProgram("lp", {"-d", queue, "-o", "raw", document_});
    EXPECT_EQ(lp.exitStatus, 0) << lp.err;
    return lp.out;
  }

  bool printedWithin(std::size_t jobs, std::chrono::milliseconds wait = 30s) {
    return within(wait, [&] { return world_->printedJobs() >= jobs; });
  }

  std::string attempts() const { return readFile(world_->server().attemptsFile()); }
  std::size_t notificationsShown() const { return countOf(readFile(notifications_), "\n"); }

  static std::string skipped_;
  std::unique_ptr<testing_support::PrintWorld> world_;
  std::unique_ptr<MemberService> service_;
  std::unique_ptr<testing_support::PrivateFolder> folder_;
  std::unique_ptr<ChildProcess> notificationServer_;
  std::unique_ptr<ChildProcess> agent_;
  std::string document_;
  std::string notifications_;
};

std::string PrintAgentEndToEnd::skipped_;

// Passwords that an option string, a shell or a careless encoder would break, through `lp` (the
// job held, then handed the login by the agent) and through a GTK application (which finds the
// agent's item for the queue and submits with it, showing no dialog).
TEST_F(PrintAgentEndToEnd, EveryPasswordPrintsThroughBothRoutes) {
  const struct {
    const char* what;
    const char* password;
  } rows[] = {
      {"commas", "wonder,land,,"},
      {"quotes", "it's \"quoted\""},
      {"backslashes", "back\\slash\\"},
      {"spaces", " spaced  out "},
      {"non-ASCII", "mot de passe é ü 中文"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    startWorld("alice", row.password, row.password);
    startAgent();
    ASSERT_TRUE(grantThroughTheInstaller("alice", row.password));
    submit(kOffice);
    EXPECT_TRUE(printedWithin(1)) << "lp";

    ASSERT_TRUE(within(10s, [] { return itemsIn(queueItems()) == 2; })) << queueItems();
    // Bounded: a GTK that asks for a login in a dialog of its own would wait for ever.
    const auto gtk = runProgram("xvfb-run", {"-a", GTK_PRINT, kDraft, "30"});
    EXPECT_EQ(gtk.out, "finished\n") << gtk.err;
    EXPECT_TRUE(printedWithin(2)) << "GTK";
    EXPECT_THAT(attempts(), Not(HasSubstr("refused")));

    const std::string log = stopAgent();
    EXPECT_THAT(log, Not(HasSubstr(row.password)));
    TearDown();
  }
}

// A password the print server refuses: the job stays held, the login is tried once, and the
// member is told once, with the action that opens the installer.
TEST_F(PrintAgentEndToEnd, RefusedLoginIsTriedOnceAndTheMemberToldOnce) {
  startWorld("alice", "granted by the service", "another at the print server");
  startAgent();
  ASSERT_TRUE(grantThroughTheInstaller("alice", "granted by the service"));
  submit(kOffice);
  ASSERT_TRUE(within(30s, [&] { return notificationsShown() == 1; }));
  const std::size_t refusedAfterOne = countOf(attempts(), "refused");
  EXPECT_GE(refusedAfterOne, 1u);
  // The same login's failures are bounded: a second job and some time cost nothing more.
  submit(kDraft);
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(countOf(attempts(), "refused"), refusedAfterOne);
  EXPECT_LE(refusedAfterOne, 10u);
  EXPECT_EQ(notificationsShown(), 1u);
  EXPECT_EQ(world_->printedJobs(), 0u);
  const auto shown = json::parse(readFile(notifications_));
  EXPECT_THAT(shown["actions"].dump(), HasSubstr("open-installer"));
  EXPECT_TRUE(
      within(10s, [&] { return std::filesystem::exists(folder_->path() + "/installer-started"); }));
  EXPECT_THAT(stopAgent(), HasSubstr("refused the login alice"));
}

// A queue of the package's name whose device is not the print server's address gets neither the
// login nor an item, while the other queue is served.
TEST_F(PrintAgentEndToEnd, ForeignQueueOfTheSameNameGetsNothing) {
  startWorld("alice", "wonderland", "wonderland");
  // The same print server under another address: anything sent there would show in its record.
  const auto foreign = runProgram(
      "lpadmin",
      {"-p", kDraft, "-v",
       "ipps://127.0.0.1:" + std::to_string(build_settings::printServerPort) + "/ipp/print", "-o",
       "auth-info-required=username,password"});
  ASSERT_EQ(foreign.exitStatus, 0) << foreign.err;
  startAgent();
  ASSERT_TRUE(grantThroughTheInstaller("alice", "wonderland"));
  submit(kDraft);
  submit(kOffice);
  EXPECT_TRUE(printedWithin(1));
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(world_->printedJobs(), 1u) << attempts() << readFile(world_->spooler().errorLog());
  const std::string items = queueItems();
  EXPECT_THAT(items, HasSubstr("/printers/brelm-office\n"));
  EXPECT_THAT(items, Not(HasSubstr("brelm-draft")));
  EXPECT_THAT(stopAgent(), HasSubstr("nothing is sent to it"));
}

// Entering the pane again removes the stored login: the agent's items go with it, and after the
// next grant there is one of each again.
TEST_F(PrintAgentEndToEnd, PaneEnteredAgainTakesTheItemsAwayUntilTheNextGrant) {
  startWorld("alice", "wonderland", "wonderland");
  startAgent();
  ASSERT_TRUE(grantThroughTheInstaller("alice", "wonderland"));
  ASSERT_TRUE(within(10s, [] { return itemsIn(queueItems()) == 2; }));

  enterThePaneAgain();
  EXPECT_TRUE(within(10s, [] { return queueItems().empty(); })) << queueItems();

  ASSERT_TRUE(grantThroughTheInstaller("alice", "wonderland"));
  EXPECT_TRUE(within(10s, [] { return itemsIn(queueItems()) == 2; }));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(itemsIn(queueItems()), 2u) << queueItems();
  const auto pane = runProgram(KEYCHAIN_TOOL, {"find-internet-password", "-l", "WENDIXPRINTER"});
  EXPECT_EQ(itemsIn(pane.out), 1u) << pane.out;
}

// The setup run again changes nothing the agent serves; its --remove (the package purged) takes
// the queues away, and the agent's items for them go too.
TEST_F(PrintAgentEndToEnd, SetupRunTwiceThenRemovedLeavesNoItemBehind) {
  startWorld("alice", "wonderland", "wonderland");
  startAgent();
  ASSERT_TRUE(grantThroughTheInstaller("alice", "wonderland"));
  ASSERT_TRUE(within(10s, [] { return itemsIn(queueItems()) == 2; }));
  setUpQueues();
  submit(kOffice);
  EXPECT_TRUE(printedWithin(1));
  EXPECT_EQ(itemsIn(queueItems()), 2u);

  const auto removed = runProgram(PRINTERS_SETUP, setupArguments({"--remove"}));
  ASSERT_EQ(removed.exitStatus, 0) << removed.out << removed.err;
  EXPECT_TRUE(within(10s, [] { return queueItems().empty(); })) << queueItems();
  const auto pane = runProgram(KEYCHAIN_TOOL, {"find-internet-password", "-l", "WENDIXPRINTER"});
  EXPECT_EQ(itemsIn(pane.out), 1u) << "the member's own login stays";
}

// The agent started before the spooler runs (a machine where cupsd was not running at install
// time): once the spooler and the setup come, a held job is served.
TEST_F(PrintAgentEndToEnd, AgentStartedBeforeTheSpoolerServesItOnceItRuns) {
  startWorld("alice", "wonderland", "wonderland", /*spoolerRunning=*/false);
  startAgent();
  ASSERT_TRUE(grantThroughTheInstaller("alice", "wonderland"));
  std::this_thread::sleep_for(1s);
  world_->spooler().start();
  setUpQueues();
  submit(kOffice);
  EXPECT_TRUE(printedWithin(1, 90s));
}

}  // namespace
