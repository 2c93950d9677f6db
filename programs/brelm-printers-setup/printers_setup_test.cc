// brelm-printers-setup as the package runs it, as root, against a private spooler and a print
// server stand-in on loopback: the tests' copy of the program sets up "brelm-test-colour" and
// "brelm-test-café", both on ipps://127.0.0.1:PRINT_SERVER_PORT/ipp/print.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "printing/local_spooler.h"
#include "testing/bounded_run.h"
#include "testing/private_spooler.h"

namespace {

using testing_support::PrivatePrintServer;
using testing_support::PrivateSpooler;
using testing_support::ProgramResult;

const std::string kColour = "brelm-test-colour";
const std::string kCafe = "brelm-test-caf\xC3\xA9";
const std::string kDevice = "ipps://127.0.0.1:" + std::to_string(PRINT_SERVER_PORT) + "/ipp/print";

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t occurrences(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

class PrintersSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the spooler's administration needs root";
    spooler_.emplace(false);
    stateFile_ = spooler_->folder() + "/setup/queues";
  }

  ProgramResult run(const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> argv = {PRINTERS_SETUP, "--state-file", stateFile_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testing_support::runBounded(argv, "", spooler_->clientEnvironment());
  }

  // The queue as the spooler holds it; nothing when it has none of that name.
  std::optional<printing::LocalQueue> queue(const std::string& name) {
    cupsSetServer(spooler_->socketPath().c_str());
    auto spooler = printing::LocalSpooler::connect(std::chrono::seconds(10));
    auto found = std::get<printing::LocalSpooler>(spooler).find(name);
    if (auto* local = std::get_if<printing::LocalQueue>(&found)) return *local;
    EXPECT_TRUE(std::holds_alternative<printing::QueueAbsent>(found));
    return std::nullopt;
  }

  void expectSetUp(const std::string& name) {
    const auto local = queue(name);
    ASSERT_TRUE(local) << name;
    EXPECT_EQ(local->deviceUri, kDevice);
    EXPECT_EQ(local->authInfoRequired, (std::vector<std::string>{"username", "password"}));
    EXPECT_FALSE(local->shared);
    EXPECT_NE(local->makeAndModel, printing::kRawQueueModel);
    EXPECT_FALSE(local->makeAndModel.empty());
  }

  // A queue made by someone else, with the spooler's own administration tool.
  void addForeignQueue(const std::string& name, const std::string& device) {
    const auto made = testing_support::runBounded(
        {"/usr/sbin/lpadmin", "-p", name, "-E", "-v", device}, "", spooler_->clientEnvironment());
    ASSERT_EQ(made.exitStatus, 0) << made.err;
  }

  std::string addModifyRequests() {
    return std::to_string(
        occurrences(fileText(spooler_->folder() + "/log/access_log"), "CUPS-Add-Modify-Printer"));
  }

  std::optional<PrivateSpooler> spooler_;
  std::string stateFile_;
};

TEST_F(PrintersSetup, AddsEachQueueOnceAndChangesNothingOnTheNextRun) {
  spooler_->start();
  PrivatePrintServer server(PRINT_SERVER_PORT);
  const auto first = run();
  EXPECT_EQ(first.exitStatus, 0) << first.err;
  EXPECT_NE(first.out.find("added the queue \"" + kColour + "\" for " + kDevice), std::string::npos)
      << first.out;
  EXPECT_NE(first.out.find("added the queue \"" + kCafe + "\""), std::string::npos) << first.out;
  expectSetUp(kColour);
  expectSetUp(kCafe);
  EXPECT_EQ(fileText(stateFile_), kColour + "\t" + kDevice + "\n" + kCafe + "\t" + kDevice + "\n");

  const auto requestsBefore = addModifyRequests();
  const auto second = run();
  EXPECT_EQ(second.exitStatus, 0) << second.err;
  EXPECT_EQ(second.out, "brelm-printers-setup: the queue \"" + kColour +
                            "\" is set up already\nbrelm-printers-setup: the queue \"" + kCafe +
                            "\" is set up already\n");
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(addModifyRequests(), requestsBefore);

  const auto removed = run({"--remove"});
  EXPECT_EQ(removed.exitStatus, 0) << removed.err;
  EXPECT_FALSE(queue(kColour));
  EXPECT_FALSE(queue(kCafe));
  EXPECT_FALSE(std::filesystem::exists(stateFile_));
  const auto again = run({"--remove"});
  EXPECT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_EQ(again.out, "brelm-printers-setup: no queue of this package to remove\n");
}

TEST_F(PrintersSetup, LeavesAQueueItDidNotMakeAsItIsAndSaysSo) {
  spooler_->start();
  PrivatePrintServer server(PRINT_SERVER_PORT);
  // Of another case too: the spooler does not tell case apart.
  const std::string foreignName = "BRELM-test-colour";
  addForeignQueue(foreignName, "ipp://192.0.2.1/foreign");
  const auto setUp = run();
  EXPECT_EQ(setUp.exitStatus, 0) << setUp.err;
  EXPECT_NE(setUp.err.find("the queue \"" + kColour +
                           "\" exists already and was not made by this package: left as it is"),
            std::string::npos)
      << setUp.err;
  EXPECT_EQ(queue(kColour)->deviceUri, "ipp://192.0.2.1/foreign");
  expectSetUp(kCafe);
  EXPECT_EQ(fileText(stateFile_), kCafe + "\t" + kDevice + "\n");

  const auto removed = run({"--remove"});
  EXPECT_EQ(removed.exitStatus, 0) << removed.err;
  EXPECT_EQ(queue(kColour)->deviceUri, "ipp://192.0.2.1/foreign");
  EXPECT_FALSE(queue(kCafe));
}

TEST_F(PrintersSetup, AQueueChangedSinceItWasMadeIsNoLongerItsOwn) {
  spooler_->start();
  PrivatePrintServer server(PRINT_SERVER_PORT);
  // Met by the next set-up, or by the removal.
  for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"--remove"}}) {
    ASSERT_EQ(run().exitStatus, 0);
    addForeignQueue(kCafe, "ipp://192.0.2.1/elsewhere");
    const auto result = run(arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.err.find("the queue \"" + kCafe +
                              "\" was changed since this package made it: left as it is"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(queue(kCafe)->deviceUri, "ipp://192.0.2.1/elsewhere");
    // It is someone else's from then on.
    EXPECT_EQ(fileText(stateFile_).find(kCafe), std::string::npos);
    run({"--remove"});
    EXPECT_FALSE(queue(kColour));
    EXPECT_EQ(queue(kCafe)->deviceUri, "ipp://192.0.2.1/elsewhere");
    ASSERT_EQ(testing_support::runBounded({"/usr/sbin/lpadmin", "-x", kCafe}, "",
                                          spooler_->clientEnvironment())
                  .exitStatus,
              0);
  }
}

TEST_F(PrintersSetup, QueuesAppearOnceTheSpoolerAndThePrintServerAnswer) {
  // Neither the spooler nor the print server runs at install time.
  const auto noSpooler = run();
  EXPECT_EQ(noSpooler.exitStatus, 75);
  EXPECT_NE(noSpooler.err.find("the spooler at " + spooler_->socketPath() + " cannot be reached"),
            std::string::npos)
      << noSpooler.err;
  EXPECT_NE(noSpooler.err.find("brelm-printers-setup.service"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(stateFile_));

  spooler_->start();
  const auto noServer = run();
  EXPECT_EQ(noServer.exitStatus, 75);
  EXPECT_NE(noServer.err.find("the print server at " + kDevice), std::string::npos) << noServer.err;
  EXPECT_NE(noServer.err.find("the queue \"" + kColour + "\" is added once it answers"),
            std::string::npos)
      << noServer.err;
  // No queue without its driver in the meantime.
  EXPECT_FALSE(queue(kColour));
  EXPECT_FALSE(queue(kCafe));

  PrivatePrintServer server(PRINT_SERVER_PORT);
  const auto answered = run();
  EXPECT_EQ(answered.exitStatus, 0) << answered.err;
  expectSetUp(kColour);
  expectSetUp(kCafe);

  // A spooler that is down at removal keeps the record for the next attempt.
  spooler_->stop();
  const auto removalLater = run({"--remove"});
  EXPECT_EQ(removalLater.exitStatus, 75);
  EXPECT_NE(removalLater.err.find("its queues are still there"), std::string::npos)
      << removalLater.err;
  EXPECT_TRUE(std::filesystem::exists(stateFile_));
  spooler_->start();
  EXPECT_EQ(run({"--remove"}).exitStatus, 0);
  EXPECT_FALSE(queue(kColour));
}

}  // namespace
