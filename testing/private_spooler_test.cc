// The print server stand-in as the print agent's tests meet it: it takes a job only with a login
// and password of its accounts, whatever characters the password holds, and records each check.
#include "testing/private_spooler.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testing/idle_port.h"

namespace testing_support {
namespace {

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The password libcups answers the server's challenge with, once.
struct Answer {
  std::string password;
  int asked = 0;
};

const char* answerOnce(const char*, http_t*, const char*, const char*, void* data) {
  auto* answer = static_cast<Answer*>(data);
  return answer->asked++ == 0 ? answer->password.c_str() : nullptr;
}

const char* noAnswer(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// The printer takes one job at a time and answers "busy" meanwhile.
void awaitIdle(http_t* http, const PrivatePrintServer& server) {
  cupsSetPasswordCB2(noAnswer, nullptr);
  for (int tries = 0; tries < 200; ++tries) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 server.uri().c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-state");
    ipp_t* response = cupsDoRequest(http, request, "/ipp/print");
    const int state = ippGetInteger(ippFindAttribute(response, "printer-state", IPP_TAG_ENUM), 0);
    ippDelete(response);
    if (state == IPP_PSTATE_IDLE) return;
    ::usleep(50000);
  }
  ADD_FAILURE() << "the printer stays busy";
}

// A Print-Job of a line of text as `login`, answering with `password`; the status.
ipp_status_t printAs(const PrivatePrintServer& server, const std::string& login,
                     const std::string& password) {
  http_t* http = httpConnect2("127.0.0.1", server.port(), nullptr, AF_INET, HTTP_ENCRYPTION_ALWAYS,
                              1, 10000, nullptr);
  if (!http) return IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
  awaitIdle(http, server);
  Answer answer{password};
  cupsSetUser(login.c_str());
  cupsSetPasswordCB2(answerOnce, &answer);
  ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
               server.uri().c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               login.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
               "text/plain");
  char document[] = "/tmp/private-spooler-test.XXXXXX";
  const int descriptor = ::mkstemp(document);
  EXPECT_EQ(::write(descriptor, "hello\n", 6), 6);
  ::close(descriptor);
  ippDelete(cupsDoFileRequest(http, request, "/ipp/print", document));
  ::unlink(document);
  httpClose(http);
  cupsSetPasswordCB2(nullptr, nullptr);
  return cupsLastError();
}

// A port nobody holds: one the kernel gave and that was let go.
int freePort() { return IdlePort(IdlePort::Kind::refusing).port(); }

std::string pamService(int port) {
  return "/etc/pam.d/brelm-test-print-server-" + std::to_string(::getpid()) + "-" +
         std::to_string(port);
}

TEST(PrivatePrintServer, TakesAJobOnlyWithTheAccountsPassword) {
  if (::geteuid() != 0) GTEST_SKIP() << "PAM services and the printer's keys need root";
  const std::vector<PrintServerAccount> accounts = {
      {"alice", "wonderland"},
      {"commas", "a,b,,c"},
      {"quotes", "it's \"quoted\""},
      {"backslash", "back\\slash\\"},
      {"jean dupont", " mot de passe \xC3\xA9 "},
  };
  PrivatePrintServer server(freePort(), accounts);
  std::string expectedAttempts;
  for (const auto& account : accounts) {
    EXPECT_LE(printAs(server, account.login, account.password), IPP_STATUS_OK_EVENTS_COMPLETE)
        << account.login << ": " << cupsLastErrorString();
    expectedAttempts += account.login + "\tok\n";
  }
  EXPECT_EQ(fileText(server.attemptsFile()), expectedAttempts);
  // The client may send a refused pair more than once; each check is recorded.
  EXPECT_GT(printAs(server, "alice", "wonderland,"), IPP_STATUS_OK_EVENTS_COMPLETE);
  const std::string attempts = fileText(server.attemptsFile());
  ASSERT_GT(attempts.size(), expectedAttempts.size());
  EXPECT_EQ(attempts.substr(0, expectedAttempts.size()), expectedAttempts);
  std::string refusals = attempts.substr(expectedAttempts.size());
  while (refusals.starts_with("alice\trefused\n")) refusals.erase(0, 14);
  EXPECT_EQ(refusals, "") << attempts;
}

TEST(PrivatePrintServer, LeavesNothingBehindItWithTheSpooler) {
  if (::geteuid() != 0) GTEST_SKIP() << "PAM services and the printer's keys need root";
  const int port = freePort();
  std::string serverFolder, spoolerFolder;
  {
    PrivatePrintServer server(port, {{"alice", "wonderland"}});
    PrivateSpooler spooler;
    serverFolder = server.folder();
    spoolerFolder = spooler.folder();
    ASSERT_TRUE(std::filesystem::exists(pamService(port)));
  }
  EXPECT_FALSE(std::filesystem::exists(serverFolder));
  EXPECT_FALSE(std::filesystem::exists(spoolerFolder));
  EXPECT_FALSE(std::filesystem::exists(pamService(port)));
  EXPECT_FALSE(awaitLoopbackPort(port, std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace testing_support
