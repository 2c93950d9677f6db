#include "print_agent/print_agent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace print_agent {
namespace {

using queue_keychain::KeychainUnavailable;
using queue_keychain::PaneLogin;
using queue_keychain::QueueItem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr char kServer[] = "192.0.2.10";
constexpr char kOurs[] = "ipps://192.0.2.10:631/ipp/print/colour";

struct Sent {
  std::string queue;
  int job;
  std::string login;
  std::string password;
  bool operator==(const Sent&) const = default;
};

// The spooler as a table of queues, each with its device and its jobs; a job handed a login is
// released, and is held again by the next `refuseNext` call as the print server refusing it.
class FakeSpooler : public Spooler {
 public:
  std::map<std::string, std::string> devices;
  std::map<std::string, std::vector<printing::MemberJob>> jobs;
  std::vector<Sent> sent;

  std::optional<std::string> deviceUri(const std::string& queue) override {
    const auto found = devices.find(queue);
    if (found == devices.end()) return std::nullopt;
    return found->second;
  }
  std::optional<std::vector<printing::MemberJob>> memberJobs(const std::string& queue) override {
    return jobs[queue];
  }
  std::string authenticate(const std::string& queue, int jobId, std::string_view login,
                           std::string_view password) override {
    sent.push_back({queue, jobId, std::string(login), std::string(password)});
    for (auto& job : jobs[queue]) {
      if (job.id == jobId) job.heldForAuthentication = false;
    }
    return {};
  }
  void holdAgain(const std::string& queue, int jobId) {
    for (auto& job : jobs[queue]) {
      if (job.id == jobId) job.heldForAuthentication = true;
    }
  }
};

class FakeKeychain : public Keychain {
 public:
  std::optional<PaneLogin> pane;
  std::string password;
  std::vector<std::pair<QueueItem, std::string>> items;
  bool unavailable = false;
  int writes = 0;

  std::optional<PaneLogin> paneLogin() override {
    if (unavailable) throw KeychainUnavailable("the keychain cannot be reached: gone");
    return pane;
  }
  void withPanePassword(const PaneLogin& login,
                        const std::function<void(std::string_view)>& use) override {
    EXPECT_EQ(login.identity, pane->identity);
    use(password);
  }
  std::vector<QueueItem> queueItems() override {
    std::vector<QueueItem> present;
    for (const auto& [item, secret] : items) present.push_back(item);
    return present;
  }
  void addQueueItem(const QueueItem& item, std::string_view secret) override {
    ++writes;
    items.emplace_back(item, std::string(secret));
  }
  void removeQueueItems() override { items.clear(); }

  void store(const std::string& login, const std::string& secret, const std::string& identity) {
    pane = PaneLogin{login, identity};
    password = secret;
  }
};

class CountingNotice : public MemberNotice {
 public:
  int told = 0;
  void loginRefused() override { ++told; }
};

class LinesLog : public AgentLog {
 public:
  std::vector<std::string> lines;
  void line(std::string_view text) override { lines.emplace_back(text); }
};

class PrintAgentTest : public ::testing::Test {
 protected:
  FakeSpooler spooler;
  FakeKeychain keychain;
  CountingNotice notice;
  LinesLog log;
  PrintAgent agent{{{"colour", kOurs}, {"bw", "ipps://192.0.2.10:631/ipp/print/bw"}},
                   kServer,
                   631,
                   spooler,
                   keychain,
                   notice,
                   log};

  void SetUp() override {
    spooler.devices = {{"colour", kOurs}, {"bw", "ipps://192.0.2.10:631/ipp/print/bw"}};
    keychain.store("alice", "wonder,land", "/item/1@100");
  }
};

TEST_F(PrintAgentTest, HandsEachHeldJobTheLoginOnceAndLeavesOthers) {
  spooler.jobs["colour"] = {{7, true}, {8, false}};
  spooler.jobs["bw"] = {{9, true}};
  agent.sync();
  agent.sync();
  EXPECT_THAT(spooler.sent, ElementsAre(Sent{"colour", 7, "alice", "wonder,land"},
                                        Sent{"bw", 9, "alice", "wonder,land"}));
  EXPECT_EQ(notice.told, 0);
}

TEST_F(PrintAgentTest, RefusedLoginIsNotTriedAgainAndTheMemberIsToldOnce) {
  spooler.jobs["colour"] = {{7, true}};
  agent.sync();
  spooler.holdAgain("colour", 7);
  agent.sync();
  // Another job with the same login, and more events: nothing more reaches the server.
  spooler.jobs["colour"].push_back({8, true});
  agent.sync();
  agent.sync();
  EXPECT_EQ(spooler.sent.size(), 1u);
  EXPECT_EQ(notice.told, 1);
  EXPECT_THAT(log.lines, testing::Contains(HasSubstr("refused the login alice")));

  // A new login from the installer: both held jobs get it, once each.
  keychain.store("alice", "right", "/item/2@200");
  agent.sync();
  agent.sync();
  EXPECT_THAT(spooler.sent, ElementsAre(Sent{"colour", 7, "alice", "wonder,land"},
                                        Sent{"colour", 7, "alice", "right"},
                                        Sent{"colour", 8, "alice", "right"}));
  EXPECT_EQ(notice.told, 1);
}

TEST_F(PrintAgentTest, NewLoginRefusedToo_TellsTheMemberAgain) {
  spooler.jobs["colour"] = {{7, true}};
  agent.sync();
  spooler.holdAgain("colour", 7);
  agent.sync();
  keychain.store("alice", "still wrong", "/item/2@200");
  agent.sync();
  spooler.holdAgain("colour", 7);
  agent.sync();
  EXPECT_EQ(spooler.sent.size(), 2u);
  EXPECT_EQ(notice.told, 2);
}

// Queues that are not the print server's get neither the login nor an item.
TEST_F(PrintAgentTest, QueuesPointingElsewhereGetNothing) {
  const struct {
    const char* why;
    std::optional<std::string> device;
  } cases[] = {
      {"another server", "ipps://198.51.100.5:631/ipp/print/colour"},
      {"plain ipp to the same server", "ipp://192.0.2.10:631/ipp/print/colour"},
      {"another path", "ipps://192.0.2.10:631/ipp/print/bw"},
      {"another port", "ipps://192.0.2.10:632/ipp/print/colour"},
      {"a longer address", "ipps://192.0.2.100:631/ipp/print/colour"},
      {"no such queue", std::nullopt},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.why);
    FakeSpooler foreign;
    foreign.devices = {{"bw", "ipps://192.0.2.10:631/ipp/print/bw"}};
    if (row.device) foreign.devices["colour"] = *row.device;
    foreign.jobs["colour"] = {{3, true}};
    FakeKeychain store;
    store.store("alice", "pw", "/item/1@1");
    PrintAgent own({{"colour", kOurs}}, kServer, 631, foreign, store, notice, log);
    own.sync();
    EXPECT_THAT(foreign.sent, IsEmpty());
    EXPECT_THAT(store.items, IsEmpty());
  }
}

TEST_F(PrintAgentTest, KeepsOneItemAQueueForGtkAndFollowsThePanesItem) {
  agent.sync();
  ASSERT_EQ(keychain.items.size(), 2u);
  EXPECT_EQ(keychain.items[0].first,
            (QueueItem{"bw", "ipp://localhost:631/printers/bw", "alice", kServer, "/item/1@100"}));
  EXPECT_EQ(keychain.items[1].first.uri, "ipp://localhost:631/printers/colour");
  EXPECT_EQ(keychain.items[1].second, "wonder,land");

  // Unchanged: nothing is written again.
  agent.sync();
  EXPECT_EQ(keychain.writes, 2);

  // The pane entered again removes its item: the queues' items go too.
  keychain.pane.reset();
  agent.sync();
  EXPECT_THAT(keychain.items, IsEmpty());

  // The next grant: one of each again, with the new password.
  keychain.store("bob", "builder", "/item/5@300");
  agent.sync();
  ASSERT_EQ(keychain.items.size(), 2u);
  for (const auto& [item, secret] : keychain.items) {
    EXPECT_EQ(item.user, "bob");
    EXPECT_EQ(secret, "builder");
  }
}

TEST_F(PrintAgentTest, ItemsFollowTheSpoolersPortAndQueuesThatAppearLater) {
  spooler.devices.erase("bw");
  PrintAgent onPort({{"colour", kOurs}, {"bw", "ipps://192.0.2.10:631/ipp/print/bw"}}, kServer,
                    8631, spooler, keychain, notice, log);
  onPort.sync();
  ASSERT_EQ(keychain.items.size(), 1u);
  EXPECT_EQ(keychain.items[0].first.uri, "ipp://localhost:8631/printers/colour");
  spooler.devices["bw"] = "ipps://192.0.2.10:631/ipp/print/bw";
  onPort.sync();
  EXPECT_EQ(keychain.items.size(), 2u);
}

TEST_F(PrintAgentTest, UnreachableKeychainIsLoggedOnceAndMetAgainLater) {
  spooler.jobs["colour"] = {{7, true}};
  keychain.unavailable = true;
  agent.sync();
  agent.sync();
  EXPECT_THAT(spooler.sent, IsEmpty());
  EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                          [](const std::string& line) {
                            return line.find("cannot be used now") != std::string::npos;
                          }),
            1);
  keychain.unavailable = false;
  agent.sync();
  EXPECT_EQ(spooler.sent.size(), 1u);
}

TEST_F(PrintAgentTest, NoPasswordInTheLog) {
  spooler.jobs["colour"] = {{7, true}};
  agent.sync();
  spooler.holdAgain("colour", 7);
  agent.sync();
  keychain.pane.reset();
  agent.sync();
  for (const auto& line : log.lines) EXPECT_THAT(line, Not(HasSubstr("wonder")));
}

}  // namespace
}  // namespace print_agent
