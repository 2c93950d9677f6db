// libcurl writes the TLS secrets of its connections to the file that SSLKEYLOGFILE names, read once
// when libcurl starts. This program sets it before then, which is why it runs apart from the
// transport's other tests.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "backends/http_curl.h"
#include "testing/https_test_server.h"

namespace backends {
namespace {

using namespace std::chrono_literals;
using testing_support::HttpsTestServer;

// The size of the file at path; 0 when there is none.
long long sizeOf(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : 0;
}

std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// The same exchange on libcurl left to its defaults, the authority given.
CURLcode plainLibcurlExchange(const std::string& url, const std::string& caPem) {
  CURL* const curl = curl_easy_init();
  std::string pem = caPem;
  curl_blob blob{pem.data(), pem.size(), CURL_BLOB_COPY};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
  const CURLcode result = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return result;
}

class CurlTransportKeyLog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    char folder[] = "/tmp/http-curl-key-log-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    folder_ = folder;
    keyLog_ = folder_ + "/keys";
    setenv("SSLKEYLOGFILE", keyLog_.c_str(), 1);
  }

  static void TearDownTestSuite() {
    ::unlink(keyLog_.c_str());
    ::rmdir(folder_.c_str());
  }

  static inline std::string folder_;
  static inline std::string keyLog_;
};

TEST_F(CurlTransportKeyLog, NeverWritesTheSessionKeysWhateverTheEnvironment) {
  HttpsTestServer server;
  server.setReply({.body = R"({"access":true})"});
  CurlHttpTransport transport({.caPem = server.caPem(), .connectTimeout = 5s, .stallTimeout = 5s});
  EXPECT_EQ(transport.send({"POST", server.url("/drivers/auth"), {}, R"({"password":"secret"})"}),
            R"({"access":true})");
  EXPECT_EQ(sizeOf(keyLog_), 0) << "the session's keys were written to " << keyLog_;

  // The setting is in force: libcurl left to itself writes the keys of the same exchange.
  ASSERT_EQ(plainLibcurlExchange(server.url("/"), server.caPem()), CURLE_OK);
  EXPECT_GT(sizeOf(keyLog_), 0) << "the test proves nothing: libcurl ignored SSLKEYLOGFILE";
}

}  // namespace
}  // namespace backends
