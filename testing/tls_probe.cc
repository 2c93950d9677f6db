// One exchange with a TLS server under whatever OpenSSL configuration the environment names, for
// tests that need a configuration of their own: OpenSSL reads it once, when a process starts.
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "backends/http_curl.h"
#include "testing/fakes/fixed_clock.h"
#include "testing/libcurl_exchange.h"
#include "verification/exchange.h"

namespace {

constexpr char kUsage[] =
    "Usage: tls-probe MODE URL CA-FILE\n"
    "\n"
    "Sends one request to URL, trusting the certificates of CA-FILE alone, and exits with 0 when\n"
    "a reply came (a grant, for the exchange), 1 when none did, 2 on bad usage. MODE is one of:\n"
    "  libcurl    a GET on libcurl left to its defaults and OpenSSL's configuration\n"
    "  floor      the same at TLS 1.2 and OpenSSL's security level 2 at least, set as libcurl's\n"
    "             own options in place of the configuration's\n"
    "  exchange   the verification exchange on the installer's HTTP transport; prints the\n"
    "             status line's text (empty for a grant)\n";

// Returns the exit status for bad usage, so main can report and leave in one statement.
int usageError(const char* why) {
  std::fprintf(stderr, "tls-probe: %s\n%s", why, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Help asked for goes to standard output with status 0, unlike the same text after a mistake.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 4) return usageError("three arguments expected");
  const std::string_view mode = argv[1];
  const std::string url = argv[2];
  std::ifstream caFile(argv[3]);
  // Reads the whole file into memory. A file that cannot be opened yields an empty string as well,
  // so the single check below covers both cases.
  const std::string caPem{std::istreambuf_iterator<char>(caFile), {}};
  if (caPem.empty()) return usageError("the CA file cannot be read or is empty");
  // Done before the mode is looked at, so it holds for whichever exchange follows.
  testing_support::bypassProxiesForLoopback();

  if (mode == "libcurl") {
    return testing_support::plainLibcurlExchange(url, caPem) == CURLE_OK ? 0 : 1;
  }
  if (mode == "floor") {
    // Passing the minimum version and cipher string explicitly is what sets this mode apart from
    // the one above, which passes neither.
    return testing_support::plainLibcurlExchange(url, caPem, CURL_SSLVERSION_TLSv1_2,
                                                 "DEFAULT:@SECLEVEL=2") == CURLE_OK
               ? 0
               : 1;
  }
  if (mode == "exchange") {
    using namespace std::chrono_literals;
    // These limits bound the probe's run, so a server that accepts the connection and then says
    // nothing cannot hold up the test calling it.
    backends::CurlHttpTransport transport(
        {.caPem = caPem, .connectTimeout = 5s, .stallTimeout = 5s, .totalTimeout = 10s});
    const fakes::FixedClock clock;
    const verification::VerificationVerdict verdict =
        verification::verifyLogin({transport, clock, 7919}, url, "alice", "secret");
    // Printed for a grant too, where the text is empty, so the caller still reads one line.
    std::printf("%s\n", verdict.statusText.c_str());
    // Stricter than the libcurl modes: a server that answers but does not grant the login also
    // gives 1.
    return verdict.outcome == verification::VerifyOutcome::granted ? 0 : 1;
  }
  // Reached after the CA file was read, so with both a bad file and an unknown mode the file is
  // what gets reported.
  return usageError("unknown mode");
}
