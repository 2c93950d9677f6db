/*
 * Drives the lazily loaded transport through the real module against loopback HTTPS servers, and
 * through paths that cannot give a transport. The fixture supplies a server, options that trust
 * its authority, and a counter raised by the blocking hook; the servers' request logs show what
 * was really sent. A loaded module stays in the process, so the test of the first load needs a
 * process in which no other test has loaded it yet.
 */
#include "backends/loaded_http_transport.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "testing/https_test_server.h"
#include "testing/idle_port.h"
#include "testing/libcurl_exchange.h"

namespace backends {
namespace {

using namespace std::chrono_literals;
using testing_support::HttpsTestServer;

platform::HttpRequest post(std::string url) {
  return {"POST", std::move(url), {{"Content-Type", "application/json"}}, "{}"};
}

// RTLD_NOLOAD makes dlopen return a handle only if the library is already resident, so asking does
// not itself load it.
bool moduleIsLoaded() {
  void* const handle = ::dlopen(TRANSPORT_MODULE, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) ::dlclose(handle);  // drops only the reference just taken
  return handle != nullptr;
}

class LoadedTransport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::bypassProxiesForLoopback(); }

  // The hook captures the fixture, so a transport made with these options must not be used after
  // the test ends. The short timeouts keep a peer that never answers from holding up the run.
  CurlHttpTransport::Options options() {
    return {
        .caPem = server_.caPem(), .connectTimeout = 2s, .stallTimeout = 2s, .whileBlocked = [this] {
          ++blockedTurns_;
          return true;
        }};
  }

  // GoogleTest builds a new fixture for each test, so the request log and the counter start
  // afresh.
  HttpsTestServer server_;
  int blockedTurns_ = 0;
};

// The check of a service goes through the module too, and sends nothing.
TEST_F(LoadedTransport, ChecksTheServiceThroughItsModule) {
  LoadedHttpTransport transport(TRANSPORT_MODULE, options());
  std::string report;
  EXPECT_EQ(transport.checkService({.url = server_.url("/drivers/auth")}, report), 0) << report;
  // The newlines on both sides make the verdict a whole line of the report, not part of a longer
  // one.
  EXPECT_NE(report.find("\nThe endpoint answered and is trusted.\n"), std::string::npos) << report;
  EXPECT_TRUE(server_.requests().empty());
}

// Trusted, untrusted or silent, the report is one JSON object a script can read; the probe is
// sent only to an endpoint the check trusts.
TEST_F(LoadedTransport, ChecksAsJsonAndProbesOnlyAnEndpointItTrusts) {
  // The options carry only server_'s authority, so this server's certificate is seen but not
  // trusted.
  const HttpsTestServer stranger;
  const testing_support::IdlePort silent(testing_support::IdlePort::Kind::silent);
  struct Case {
    const char* what;
    std::string url;
    bool trusted;
    bool certificatesSeen;
  };
  const Case cases[] = {
      {"trusted", server_.url("/drivers/auth"), true, true},
      {"another authority's", stranger.url("/drivers/auth"), false, true},
      {"silent", "https://127.0.0.1:" + std::to_string(silent.port()) + "/drivers/auth", false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int probes = 0;
    LoadedHttpTransport transport(TRANSPORT_MODULE, options());
    std::string report;
    // The probe returns a fixed answer without touching the network, which is why both servers'
    // logs must still be empty after the loop.
    const ServiceCheckRequest request{.url = c.url, .json = true, .probe = [&probes] {
                                        ++probes;
                                        return ProbeAnswer{
                                            .login = "probe@invalid",
                                            .reply = R"({"message":"Invalid token"})",
                                            .verdict = "BRELM error: Invalid token"};
                                      }};
    EXPECT_EQ(transport.checkService(request, report), c.trusted ? 0 : 1);
    // parse() throws on anything but a single JSON value, apart from surrounding whitespace, so
    // stray text in the report fails the test.
    const auto object = nlohmann::json::parse(report);
    EXPECT_EQ(object["endpoint"], c.url);
    EXPECT_EQ(object["trusted"], c.trusted);
    EXPECT_EQ(object["certificates"].empty(), !c.certificatesSeen) << report;
    EXPECT_EQ(object["probe"]["sent"], c.trusted);
    EXPECT_EQ(probes, c.trusted ? 1 : 0);
    if (c.trusted) {
      EXPECT_EQ(object["probe"]["reply"], R"({"message":"Invalid token"})");
    }
  }
  EXPECT_TRUE(server_.requests().empty()) << "the check itself sends nothing";
  EXPECT_TRUE(stranger.requests().empty());
}

// One test for the load itself: the module, once loaded, stays for the rest of the process.
TEST_F(LoadedTransport, LoadsItsModuleOnlyOnFirstUseAndThenSendsWithTheOptionsGiven) {
  LoadedHttpTransport transport(TRANSPORT_MODULE, options());
  EXPECT_FALSE(moduleIsLoaded()) << "made, not yet used";

  transport.prepare();
  EXPECT_TRUE(moduleIsLoaded());
  EXPECT_EQ(transport.loadError(), "");
  EXPECT_TRUE(server_.requests().empty()) << "preparing sends nothing";

  server_.setReply({.body = R"({"access":true})"});
  EXPECT_EQ(transport.send(post(server_.url("/drivers/auth"))), R"({"access":true})");
  EXPECT_EQ(server_.requests().size(), 1u);
  EXPECT_GT(blockedTurns_, 0) << "the host's hook reaches the loaded transport";

  // A second transport on the same module, sent to without being prepared.
  LoadedHttpTransport another(TRANSPORT_MODULE, options());
  // send() runs this object's own prepare(): dlopen finds the module already resident, and a
  // separate transport is created from it.
  EXPECT_EQ(another.send(post(server_.url("/drivers/auth"))), R"({"access":true})");
}

// Whatever keeps the module from giving a transport, each send is a failed transport.
TEST_F(LoadedTransport, AModuleThatCannotGiveTheTransportMakesEverySendFail) {
  // The process id keeps runs going on at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() /
                      ("loaded-transport-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto notALibrary = folder / "libBrelmTransport.so";
  std::ofstream(notALibrary) << "not a library\n";

  struct Case {
    const char* what;
    std::filesystem::path module;
  };
  // Each entry stops prepare() at a different point: the empty path before dlopen, the missing
  // file and the text file inside it, and the maths library at the lookup of the entry point. In
  // that last case the handle is set, so checkService() reports its own missing symbol rather than
  // loadError().
  const Case cases[] = {
      {"no path", {}},
      {"no such file", folder / "missing.so"},
      {"not a library", notALibrary},
      {"a library without the entry point", "libm.so.6"},
  };
  for (const auto& [what, module] : cases) {
    SCOPED_TRACE(what);
    LoadedHttpTransport transport(module, options());
    transport.prepare();
    EXPECT_NE(transport.loadError(), "");
    EXPECT_EQ(transport.send(post(server_.url("/drivers/auth"))), std::nullopt);
    // The second send goes past the load already tried and must fail in the same way.
    EXPECT_EQ(transport.send(post(server_.url("/drivers/auth"))), std::nullopt);
    std::string report;
    EXPECT_EQ(transport.checkService({.url = server_.url("/drivers/auth")}, report), 1);
    // rfind() with position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(report.rfind("The service cannot be checked: ", 0), 0u) << report;
    // The host is never contacted, since there is no check function to call; only the form of the
    // report matters here.
    EXPECT_EQ(transport.checkService({.url = "https://x/", .json = true}, report), 1);
    const auto object = nlohmann::json::parse(report);
    EXPECT_EQ(object["trusted"], false);
    EXPECT_EQ(object["failure"].get<std::string>().rfind("The service cannot be checked: ", 0), 0u);
  }
  EXPECT_TRUE(server_.requests().empty());
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace backends
