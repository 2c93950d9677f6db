// Each state the summary tells, met for real: a private spooler run as root and a print server
// stand-in on loopback.
#include "host/printing/queue_states.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

#include "printing/local_spooler.h"
#include "testing/bounded_run.h"
#include "testing/idle_port.h"
#include "testing/private_spooler.h"

namespace host_printing {
namespace {

using namespace std::chrono_literals;
using host::QueueState;
using testing_support::PrivatePrintServer;
using testing_support::PrivateSpooler;

// Takes the same four queues through three situations in turn: all running, the print server gone,
// then the spooler gone too. The order matters, as nothing is started again.
TEST(QueueStates, EachQueueAsTheSpoolerAndThePrintServerHaveIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "the spooler's administration needs root";
  const int port = testing_support::IdlePort(testing_support::IdlePort::Kind::refusing).port();
  const std::string device = "ipps://127.0.0.1:" + std::to_string(port) + "/ipp/print";
  // The second name holds a non-ASCII letter in UTF-8, and "absent" is never added to the spooler.
  const std::vector<printing::OrganisationQueue> queues = {
      {"ours", "/ipp/print", device},
      {"caf\xC3\xA9", "/ipp/print", device},
      {"absent", "/ipp/print", device},
      {"elsewhere", "/ipp/print", device},
  };
  PrivateSpooler spooler;
  ::setenv("CUPS_SERVER", spooler.socketPath().c_str(), 1);
  cupsSetServer(spooler.socketPath().c_str());
  std::optional<PrivatePrintServer> server(std::in_place, port);
  {
    auto connected = printing::LocalSpooler::connect(10s);
    auto& local = std::get<printing::LocalSpooler>(connected);
    for (const auto* name : {"ours", "caf\xC3\xA9"}) {
      ASSERT_EQ(local.addOrModify(name, device), std::nullopt);
      // A queue still on the raw model counts as not set up, so the driver has to be there before
      // the states are read.
      ASSERT_TRUE(local.awaitDriver(name, 30s));
    }
  }
  // This queue exists under the expected name but with another device, so only the comparison of
  // the URIs can tell it apart.
  ASSERT_EQ(testing_support::runBounded(
                {"/usr/sbin/lpadmin", "-p", "elsewhere", "-E", "-v", "ipp://192.0.2.1/foreign"}, "")
                .exitStatus,
            0);
  // Each call connects and probes afresh, so no answer from an earlier situation is carried over.
  const auto states = [&] {
    std::vector<QueueState> all;
    for (const auto& status : queueStatesNow(queues, 2000ms)) all.push_back(status.state);
    return all;
  };
  EXPECT_EQ(states(), (std::vector<QueueState>{QueueState::ready, QueueState::ready,
                                               QueueState::notSetUp, QueueState::notSetUp}));
  // Only the first two queues change, because the others fail the spooler's checks before any
  // server is asked.
  server.reset();
  EXPECT_EQ(states(),
            (std::vector<QueueState>{QueueState::serverUnreachable, QueueState::serverUnreachable,
                                     QueueState::notSetUp, QueueState::notSetUp}));
  // With no spooler the print server is not asked at all, so the first two turn from unreachable
  // to not set up.
  spooler.stop();
  EXPECT_EQ(states(), (std::vector<QueueState>{QueueState::notSetUp, QueueState::notSetUp,
                                               QueueState::notSetUp, QueueState::notSetUp}));
  ::unsetenv("CUPS_SERVER");
}

}  // namespace
}  // namespace host_printing
