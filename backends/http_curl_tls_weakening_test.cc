// The transport's own TLS floor against OpenSSL configurations that would weaken it, and its
// respect for configurations stricter than it. OpenSSL reads its configuration once, when a
// process starts, so each row runs its exchanges in a process of its own (tls-probe) with
// OPENSSL_CONF naming the row's configuration, against a peer that accepts only the row's choice.
//
// Each row proves its own premise before it tests the transport: libcurl left to the
// configuration completes the handshake exactly when the configuration lets the choice through,
// and libcurl at TLS 1.2 and security level 2 (the floor alone) exactly when the floor does. The
// verification exchange on the transport must then complete it exactly when both do, and else end
// in "Unexcepted error: Code 1" without a request; a weakening it misses fails its row.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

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

// Which of the two lets the peer's choice through.
enum class Takes {
  configurationOnly,  // a configuration that weakens: the transport must refuse
  floorOnly,          // a configuration stricter than the floor: the transport must keep it
  both,               // nothing weak: the transport must reach the server
};

struct Weakening {
  const char* name;
  Takes takes;
  // The lines of the configuration's defaults for every TLS context of the process.
  const char* configuration;
  PeerTls peer;
};

void PrintTo(const Weakening& row, std::ostream* out) { *out << row.name; }

constexpr char kOldProtocols[] = "MinProtocol = TLSv1\nCipherString = DEFAULT:@SECLEVEL=0\n";
constexpr char kLevelZero[] = "CipherString = DEFAULT:@SECLEVEL=0\n";
constexpr auto kTls12 = Version::tls1_2;

// clang-format off
const Weakening kWeakenings[] = {
    {"Tls10", Takes::configurationOnly, kOldProtocols,
     {.lowest = Version::tls1_0, .highest = Version::tls1_0, .securityLevel = 0}},
    {"Tls11", Takes::configurationOnly, kOldProtocols,
     {.lowest = Version::tls1_1, .highest = Version::tls1_1, .securityLevel = 0}},
    {"NullCipher", Takes::configurationOnly, "CipherString = ALL:eNULL:@SECLEVEL=0\n",
     {.highest = kTls12, .securityLevel = 0, .cipherList = "eNULL"}},
    {"AnonymousCipher", Takes::configurationOnly, "CipherString = ALL:aNULL:@SECLEVEL=0\n",
     {.highest = kTls12, .securityLevel = 0, .cipherList = "aNULL"}},
    {"Sha1SignedCertificate", Takes::configurationOnly, kLevelZero,
     {.securityLevel = 0, .certificate = CertificateFlaw::signedWithSha1}},
    {"Rsa1024Key", Takes::configurationOnly, kLevelZero,
     {.securityLevel = 0, .certificate = CertificateFlaw::smallRsaKey}},
    {"Sha1HandshakeSignature", Takes::configurationOnly, kLevelZero,
     {.highest = kTls12, .securityLevel = 0, .signatureAlgorithms = "ECDSA+SHA1"}},
    {"Curve192Bits", Takes::configurationOnly,
     "CipherString = DEFAULT:@SECLEVEL=0\nGroups = P-192:P-256\n",
     {.highest = kTls12, .securityLevel = 0, .groups = "P-192"}},
    // TLS 1.1 with the RSA key transport signs nothing, so the security level lets it through:
    // the protocol floor alone refuses it.
    {"Tls11AtTheSecurityLevel", Takes::configurationOnly, "MinProtocol = TLSv1\n",
     {.lowest = Version::tls1_1, .highest = Version::tls1_1, .securityLevel = 0,
      .cipherList = "AES128-SHA", .key = testing_support::ServerKey::rsa2048}},
    {"ConfigurationsTls13Minimum", Takes::floorOnly, "MinProtocol = TLSv1.3\n",
     {.highest = kTls12}},
    // Level 4 asks 192-bit keys; the peer's P-256 key has 128 bits.
    {"ConfigurationsSecurityLevel4", Takes::floorOnly, "CipherString = DEFAULT:@SECLEVEL=4\n", {}},
    {"NothingWeakUnderTheWeakestConfiguration", Takes::both,
     "MinProtocol = TLSv1\nCipherString = ALL:eNULL:aNULL:@SECLEVEL=0\n", {}},
};
// clang-format on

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

  // Whether the probe completed a handshake with the peer, which serves one connection a run;
  // the line it printed in `printed`.
  bool handshakeOf(const char* mode, const LoopbackPeer& peer, std::string* printed = nullptr) {
    const int before = peer.handshakes();
    ChildProcess probe(
        {TLS_PROBE_PATH, mode, peer.url("/drivers/auth"), (folder_ / "ca.pem").string()},
        {"OPENSSL_CONF=" + (folder_ / "openssl.cnf").string()});
    if (printed != nullptr) *printed = probe.readLine(30s).value_or("(nothing)");
    EXPECT_NE(probe.exitCode(30s), -1) << mode << ": the probe did not end";
    EXPECT_EQ(probe.errorOutput(), "") << mode;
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

  ASSERT_EQ(handshakeOf("libcurl", peer), row.takes != Takes::floorOnly)
      << "the configuration is not in force, or the peer is not what the row says";
  ASSERT_EQ(handshakeOf("floor", peer), row.takes != Takes::configurationOnly)
      << "the peer is not what the row says";

  const bool expected = row.takes == Takes::both;
  const int before = requests;
  std::string statusLine;
  EXPECT_EQ(handshakeOf("exchange", peer, &statusLine), expected);
  EXPECT_EQ(statusLine, expected ? "" : "Unexcepted error: Code 1");
  EXPECT_EQ(requests - before, expected ? 1 : 0) << "the request, password included, was sent";
}

INSTANTIATE_TEST_SUITE_P(Configurations, CurlTransportTlsFloor, ::testing::ValuesIn(kWeakenings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace backends
