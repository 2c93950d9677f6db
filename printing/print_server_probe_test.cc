// The print server's probe ends however the peer does: one that refuses, one that takes the
// connection and never says a word (libcups's bound on the TLS handshake ends it), an address
// with no host.
#include "printing/print_server_probe.h"

#include <gtest/gtest.h>

#include "testing/idle_port.h"

namespace printing {
namespace {

using namespace std::chrono_literals;
using testing_support::IdlePort;

TEST(PrintServerProbe, SaysWhyAServerThatDoesNotAnswerIsSilent) {
  for (const auto kind : {IdlePort::Kind::refusing, IdlePort::Kind::silent}) {
    IdlePort peer(kind);
    const std::string device = "ipps://127.0.0.1:" + std::to_string(peer.port()) + "/ipp/print";
    const auto silence = printServerSilence(device, 1000ms);
    ASSERT_TRUE(silence) << device;
    EXPECT_NE(silence->find("the print server at " + device), std::string::npos) << *silence;
  }
  const auto invalid = printServerSilence("ipps://", 1000ms);
  ASSERT_TRUE(invalid);
  EXPECT_NE(invalid->find("ipps://"), std::string::npos) << *invalid;
}

}  // namespace
}  // namespace printing
