// The transport's own TLS floor against OpenSSL configurations that would weaken it, and its
// respect for configurations stricter than it. OpenSSL reads its configuration once, when a
// process starts, so each row runs its exchanges in a process of its own (tls-probe) with
// OPENSSL_CONF naming the row's configuration, against a peer that accepts only the row's choice.
//
// Each row proves its own premise before it tests the transport: libcurl left to the
// configuration completes the handshake exactly when the configuration lets the choice through,
// and libcurl at TLS 1.2 and security level 2 (the floor alone) exactly when the floor does. The
// transport must then complete it exactly when both do; a weakening it misses fails its row.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/libcurl_exchange.h"
#include "testing/loopback_peer.h"

namespace backends {
namespace {

using namespace std::chrono_literals;
using testing_support::CertificateFlaw;
using testing_support::ChildProcess;
using testing_support::LoopbackPeer;
using testing_support::PeerTls;
using Version = PeerTls::Version;

struct Weakening {
  const char* name;
  // The lines of the configuration's defaults for every TLS context of the process.
  const char* configuration;
  PeerTls peer;
  bool configurationTakesIt;
  bool floorTakesIt;
};

void PrintTo(const Weakening& row, std::ostream* out) { *out << row.name; }

constexpr char kOldProtocols[] = "MinProtocol = TLSv1\nCipherString = DEFAULT:@SECLEVEL=0\n";
constexpr char kLevelZero[] = "CipherString = DEFAULT:@SECLEVEL=0\n";

const Weakening kWeakenings[] = {
    // Configurations that open what the floor keeps shut.
    {"Tls10",
     kOldProtocols,
     {.lowest = Version::tls1_0, .highest = Version::tls1_0, .securityLevel = 0},
     true,
     false},
    {"Tls11",
     kOldProtocols,
     {.lowest = Version::tls1_1, .highest = Version::tls1_1, .securityLevel = 0},
     true,
     false},
    {"NullCipher",
     "CipherString = ALL:eNULL:@SECLEVEL=0\n",
     {.highest = Version::tls1_2, .securityLevel = 0, .cipherList = "eNULL"},
     true,
     false},
    {"AnonymousCipher",
     "CipherString = ALL:aNULL:@SECLEVEL=0\n",
     {.highest = Version::tls1_2, .securityLevel = 0, .cipherList = "aNULL"},
     true,
     false},
    {"Sha1SignedCertificate",
     kLevelZero,
     {.securityLevel = 0, .certificate = CertificateFlaw::signedWithSha1},
     true,
     false},
    {"Rsa1024Key",
     kLevelZero,
     {.securityLevel = 0, .certificate = CertificateFlaw::smallRsaKey},
     true,
     false},
    {"Sha1HandshakeSignature",
     kLevelZero,
     {.highest = Version::tls1_2, .securityLevel = 0, .signatureAlgorithms = "ECDSA+SHA1"},
     true,
     false},
    // Configurations stricter than the floor, which the transport keeps.
    {"ConfigurationsTls13Minimum",
     "MinProtocol = TLSv1.3\n",
     {.highest = Version::tls1_2},
     false,
     true},
    // Level 4 asks 192-bit keys; the peer's P-256 key has 128 bits.
    {"ConfigurationsSecurityLevel4", "CipherString = DEFAULT:@SECLEVEL=4\n", {}, false, true},
    // Under the weakest configuration, a server that needs no weakening is still reached.
    {"NothingWeakAsked",
     "MinProtocol = TLSv1\nCipherString = ALL:eNULL:aNULL:@SECLEVEL=0\n",
     {},
     true,
     true},
};

class CurlTransportTlsFloor : public ::testing::TestWithParam<Weakening> {
 protected:
  static void SetUpTestSuite() {
    // The row's configuration alone reaches the probe.
    unsetenv("OPENSSL_CONF");
  }

  void SetUp() override {
    const auto base = std::filesystem::temp_directory_path() / "http-curl-tls-floor-XXXXXX";
    std::string pattern = base.string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }

  void TearDown() override { std::filesystem::remove_all(folder_); }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name) << text;
  }

  // Whether the probe completed a handshake with the peer, which serves one connection a run.
  bool handshakeOf(const char* mode, const LoopbackPeer& peer, int* exitCode = nullptr) {
    const int before = peer.handshakes();
    ChildProcess probe(
        {TLS_PROBE_PATH, mode, peer.url("/drivers/auth"), (folder_ / "ca.pem").string()},
        {"OPENSSL_CONF=" + (folder_ / "openssl.cnf").string()});
    const int code = probe.exitCode(30s);
    EXPECT_NE(code, -1) << mode << ": the probe did not end";
    EXPECT_EQ(probe.errorOutput(), "") << mode;
    if (exitCode != nullptr) *exitCode = code;
    EXPECT_TRUE(peer.waitUntilServed(++served_, 10s)) << mode << ": the probe never connected";
    return peer.handshakes() > before;
  }

  std::filesystem::path folder_;
  int served_ = 0;
};

TEST_P(CurlTransportTlsFloor, TakesTheServerOnlyWhenBothTheConfigurationAndTheFloorDo) {
  const Weakening& row = GetParam();
  write("openssl.cnf",
        "openssl_conf = openssl_init\n[openssl_init]\nssl_conf = ssl_section\n"
        "[ssl_section]\nsystem_default = system_default_section\n"
        "[system_default_section]\n" +
            std::string(row.configuration));
  std::atomic<int> requests = 0;
  const LoopbackPeer peer(row.peer, testing_support::grantingAndCounting(requests));
  write("ca.pem", peer.caPem());

  ASSERT_EQ(handshakeOf("libcurl", peer), row.configurationTakesIt)
      << "the configuration is not in force, or the peer is not what the row says";
  ASSERT_EQ(handshakeOf("floor", peer), row.floorTakesIt) << "the peer is not what the row says";

  const bool expected = row.configurationTakesIt && row.floorTakesIt;
  const int before = requests;
  int exitCode = -1;
  EXPECT_EQ(handshakeOf("transport", peer, &exitCode), expected);
  EXPECT_EQ(exitCode, expected ? 0 : 1);
  EXPECT_EQ(requests - before, expected ? 1 : 0) << "the request, password included, was sent";
}

INSTANTIATE_TEST_SUITE_P(Configurations, CurlTransportTlsFloor, ::testing::ValuesIn(kWeakenings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace backends
