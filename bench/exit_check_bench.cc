// The exit check, from "Loading..." on the status line to the pane's answer, on the real libcurl
// transport, against the floor: a bare libcurl POST of the same request to the same loopback
// HTTPS server, which is one TLS handshake and one round trip. Both make one fresh connection per
// attempt, as the exchange must: nothing of one attempt is reused by the next.
//
// The first exit check of a process is timed too, each sample a process of its own (this program
// run again): the pane on the transport's module as the automation mode has it, prepared on the
// idle turn after the pane is shown, and not prepared (the module loaded by the check itself),
// against a bare libcurl POST that is its process's first, libcurl set up beforehand.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "backends/http_curl.h"
#include "backends/loaded_http_transport.h"
#include "bench/child_run.h"
#include "bench/summary.h"
#include "build_settings/build_settings.h"
#include "pane/my_installer_pane.h"
#include "testing/fakes/fixed_clock.h"
#include "testing/fakes/recording_pane_host.h"
#include "testing/filled_in_fields.h"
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

// The transport's module as the bundle's entry point gives it to the pane, sent to `url` instead
// of the built-in endpoint.
class ToUrlTransport final : public platform::HttpTransport {
 public:
  ToUrlTransport(std::string url, std::string caPem)
      : url_(std::move(url)), loaded_(TRANSPORT_MODULE, {.caPem = std::move(caPem)}) {}
  void prepare() override { loaded_.prepare(); }
  std::optional<std::string> send(const platform::HttpRequest& request) override {
    platform::HttpRequest redirected = request;
    redirected.url = url_;
    return loaded_.send(redirected);
  }

 private:
  std::string url_;
  backends::LoadedHttpTransport loaded_;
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
  const testing_support::FilledInFields fields(pane, kLogin, kPassword);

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
class BarePost {
 public:
  BarePost(std::string url, std::string caPem) : url_(std::move(url)), caPem_(std::move(caPem)) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
  }

  // One POST on a fresh handle; whether the grant came back. `phases`, when given, gets the
  // handle's own clock.
  bool send(benchmark::State* phases) {
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    for (const std::string& line :
         {token_, length_, std::string("Content-Type: application/json"), std::string("Expect:")}) {
      headers = curl_slist_append(headers, line.c_str());
    }
    curl_blob trust{caPem_.data(), caPem_.size(), CURL_BLOB_COPY};
    std::string reply;
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &trust);
    curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body_.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &keepReply);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    const CURLcode result = curl_easy_perform(curl);
    if (phases != nullptr) recordPhases(*phases, curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result == CURLE_OK && reply == kGrant;
  }

 private:
  std::string url_;
  std::string caPem_;
  std::string body_ = verification::bodyForLogin(kLogin, kPassword);
  std::string token_ = "token: " + std::to_string(verification::tokenFor({}, 7919));
  std::string length_ = "Content-Length: " + std::to_string(body_.size());
};

void BM_BareCurlPost(benchmark::State& state) {
  server().setReply({.body = kGrant});
  BarePost post(server().url("/drivers/auth"), server().caPem());
  for (auto _ : state) {
    if (!post.send(&state)) {
      state.SkipWithError("the bare POST failed");
      break;
    }
  }
}

// What a process of the first-check figures prints: its one timed exchange, in milliseconds.
void printMilliseconds(std::chrono::steady_clock::time_point started) {
  std::printf("%.6f\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                  .count());
}

// A process's first exit check, the pane shown first and, when `prepared`, given the idle turn
// the automation mode gives it before the next event.
int firstExitCheck(const std::string& url, const std::string& caPem, bool prepared) {
  ToUrlTransport transport(url, caPem);
  const fakes::FixedClock clock;
  NoProcessLauncher launcher;
  fakes::RecordingPaneHost host;  // the automation mode's: nothing prepared before the pane
  pane::MyInstallerPane pane(host, {transport, clock, launcher});
  const testing_support::FilledInFields fields(pane, kLogin, kPassword);
  if (prepared) pane.hostIsIdle();
  const auto started = std::chrono::steady_clock::now();
  const bool granted = pane.shouldExitPane(host::InstallerDirectionForward);
  printMilliseconds(started);
  return granted ? 0 : 1;
}

// The bare POST of BM_BareCurlPost, its process's first, libcurl set up beforehand as the
// prepared transport has it.
int firstBarePost(const std::string& url, const std::string& caPem) {
  BarePost post(url, caPem);
  const auto started = std::chrono::steady_clock::now();
  const bool granted = post.send(nullptr);
  printMilliseconds(started);
  return granted ? 0 : 1;
}

// One process of this program in the given first-check mode; its printed time is the sample.
void timeFirstInProcess(benchmark::State& state, const char* mode) {
  server().setReply({.body = kGrant});
  static const std::string caFile = [] {
    const std::string path = "/tmp/exit-check-bench-ca-" + std::to_string(::getpid()) + ".pem";
    std::ofstream(path) << server().caPem();
    return path;
  }();
  for (auto _ : state) {
    const bench::ChildRun run =
        bench::runChild({"/proc/self/exe", mode, server().url("/drivers/auth"), caFile});
    if (!run.exitedZero || !run.lineEnded) {
      state.SkipWithError("the first exchange in a process of its own failed");
      break;
    }
    state.SetIterationTime(std::stod(run.firstLine) / 1e3);
  }
}

void BM_FirstExitCheckPrepared(benchmark::State& state) {
  timeFirstInProcess(state, "--first-check-prepared");
}
void BM_FirstExitCheckUnprepared(benchmark::State& state) {
  timeFirstInProcess(state, "--first-check-unprepared");
}
void BM_FirstBareCurlPost(benchmark::State& state) { timeFirstInProcess(state, "--first-bare"); }

constexpr int kFirstChecks = 60;
BENCHMARK(BM_FirstExitCheckPrepared)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kFirstChecks)
    ->ReportAggregatesOnly();
BENCHMARK(BM_FirstExitCheckUnprepared)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kFirstChecks)
    ->ReportAggregatesOnly();
BENCHMARK(BM_FirstBareCurlPost)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kFirstChecks)
    ->ReportAggregatesOnly();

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
  // A process of the first-check figures: MODE URL CA-FILE.
  if (argc == 4 && std::string_view(argv[1]).starts_with("--first-")) {
    std::ifstream caFile(argv[3]);
    const std::string caPem{std::istreambuf_iterator<char>(caFile), {}};
    const std::string_view mode = argv[1];
    if (mode == "--first-bare") return firstBarePost(argv[2], caPem);
    return firstExitCheck(argv[2], caPem, mode == "--first-check-prepared");
  }
  return bench::runBenchmarks(
      argc, argv,
      {{"exit check against a bare libcurl POST", "BM_ExitCheck", "BM_BareCurlPost", 1.05},
       {"a process's first exit check, prepared once the pane is shown, against its first bare "
        "POST",
        "BM_FirstExitCheckPrepared", "BM_FirstBareCurlPost", 1.05},
       {"a process's first exit check, prepared, against a bare POST of a process that has sent "
        "before",
        "BM_FirstExitCheckPrepared", "BM_BareCurlPost", 1.05},
       {"a process's first exit check, not prepared (the module loaded by the check)",
        "BM_FirstExitCheckUnprepared", "BM_FirstBareCurlPost", std::nullopt}});
}
