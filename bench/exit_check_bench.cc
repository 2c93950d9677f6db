// The exit check, from "Loading..." on the status line to the pane's answer, on the real libcurl
// transport, against the floor: a bare libcurl POST of the same request to the same loopback
// HTTPS server, which is one TLS handshake and one round trip. Both make one fresh connection per
// attempt, as the exchange must: nothing of one attempt is reused by the next.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "backends/http_curl.h"
#include "bench/summary.h"
#include "build_settings/build_settings.h"
#include "host/contract/controls.h"
#include "pane/my_installer_pane.h"
#include "testing/fakes/fixed_clock.h"
#include "testing/fakes/recording_pane_host.h"
#include "testing/https_test_server.h"
#include "verification/exchange.h"

namespace {

constexpr char kLogin[] = "alice";
constexpr char kPassword[] = "wonderland";
constexpr char kGrant[] = R"({"access":true})";
constexpr int kAttempts = 200;

testing_support::HttpsTestServer& server() {
  static testing_support::HttpsTestServer instance = [] {
    // A proxy set in the environment must not stand between the client and 127.0.0.1.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    return testing_support::HttpsTestServer();
  }();
  return instance;
}

// The real transport, sent to the loopback server instead of the built-in endpoint: a copy of
// the URL is all it adds.
class ToServerTransport final : public platform::HttpTransport {
 public:
  ToServerTransport() : real_({.caPem = server().caPem()}) {}
  std::optional<std::string> send(const platform::HttpRequest& request) override {
    platform::HttpRequest redirected = request;
    redirected.url = server().url("/drivers/auth");
    return real_.send(redirected);
  }

 private:
  backends::CurlHttpTransport real_;
};

// The keychain write is benchmarked on its own; here a grant starts nothing.
class NoProcessLauncher final : public platform::ProcessLauncher {
 public:
  std::optional<platform::StartedProcess> start(const std::string&, const std::vector<std::string>&,
                                                std::optional<std::string_view>) override {
    return std::nullopt;
  }
  void waitForExit(const platform::StartedProcess&) override {}
  bool waitForExitWithin(const platform::StartedProcess&, std::chrono::milliseconds) override {
    return true;
  }
  void terminate(const platform::StartedProcess&, std::chrono::milliseconds) override {}
};

void BM_ExitCheck(benchmark::State& state) {
  server().setReply({.body = kGrant});
  ToServerTransport transport;
  const fakes::FixedClock clock;
  NoProcessLauncher launcher;
  fakes::RecordingPaneHost host;
  pane::MyInstallerPane pane(host, {transport, clock, launcher});
  const auto login = std::make_shared<host::TextField>("login");
  const auto password = std::make_shared<host::SecureTextField>("password");
  const auto status = std::make_shared<host::TextField>("status");
  pane.setBrelmLogin(login);
  pane.setBrelmPassword(password);
  pane.setTestDebug(status);
  login->setStringValue(kLogin);
  password->setStringValue(kPassword);
  pane.didEnterPane(host::InstallerDirectionForward);

  for (auto _ : state) {
    if (!pane.shouldExitPane(host::InstallerDirectionForward)) {
      state.SkipWithError("the exit check did not grant");
      break;
    }
  }
}

size_t keepReply(char* data, size_t size, size_t count, void* reply) {
  static_cast<std::string*>(reply)->append(data, size * count);
  return size * count;
}

// Where the floor's time goes, from libcurl's own clock: until the connection is open, until the
// TLS handshake is done, until the first byte of the reply.
void recordPhases(benchmark::State& state, CURL* curl) {
  const auto milliseconds = [curl](CURLINFO info) {
    curl_off_t microseconds = 0;
    curl_easy_getinfo(curl, info, &microseconds);
    return static_cast<double>(microseconds) / 1e3;
  };
  state.counters["connected_ms"] = milliseconds(CURLINFO_CONNECT_TIME_T);
  state.counters["tls_done_ms"] = milliseconds(CURLINFO_APPCONNECT_TIME_T);
  state.counters["first_byte_ms"] = milliseconds(CURLINFO_STARTTRANSFER_TIME_T);
}

// The same bytes on the wire: the same body and the three headers, with libcurl's own "Expect"
// left out as the transport does, and the same trust: the server's authority and nothing else.
void BM_BareCurlPost(benchmark::State& state) {
  server().setReply({.body = kGrant});
  const std::string url = server().url("/drivers/auth");
  const std::string body = verification::bodyForLogin(kLogin, kPassword);
  const std::string token = "token: " + std::to_string(verification::tokenFor({}, 7919));
  const std::string length = "Content-Length: " + std::to_string(body.size());
  std::string caPem = server().caPem();
  curl_global_init(CURL_GLOBAL_DEFAULT);

  for (auto _ : state) {
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    for (const std::string& line :
         {token, length, std::string("Content-Type: application/json"), std::string("Expect:")}) {
      headers = curl_slist_append(headers, line.c_str());
    }
    curl_blob trust{caPem.data(), caPem.size(), CURL_BLOB_COPY};
    std::string reply;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &trust);
    curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &keepReply);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    const CURLcode result = curl_easy_perform(curl);
    recordPhases(state, curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK || reply != kGrant) {
      state.SkipWithError("the bare POST failed");
      break;
    }
  }
}

BENCHMARK(BM_ExitCheck)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(kAttempts)
    ->ReportAggregatesOnly();
BENCHMARK(BM_BareCurlPost)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(kAttempts)
    ->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
  return bench::runBenchmarks(
      argc, argv,
      {{"exit check against a bare libcurl POST", "BM_ExitCheck", "BM_BareCurlPost", 1.05}});
}
