// installer-host's administrator's log (--log) in each mode, and its check of the service
// (--check-service), against brelm-dev-service on the endpoint of the tests' bundle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/dev_service.h"
#include "testing/private_keychain.h"
#include "testing/test_certificates.h"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing_support::ChildProcess;

class TemporaryFolder {
 public:
  TemporaryFolder() {
    char pattern[] = "/tmp/installer-host-log-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TemporaryFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct HostRun {
  int exitCode;
  std::vector<std::string> out;
  std::string err;
};

// installer-host with the tests' bundle and these arguments, fed the events, to its end.
HostRun runInstallerHost(std::vector<std::string> arguments,
                         const std::vector<nlohmann::json>& events,
                         const std::vector<std::string>& extraEnv = {}) {
  arguments.insert(arguments.begin(), {INSTALLER_HOST_PROGRAM, "--plugin", PANE_BUNDLE});
  ChildProcess process(arguments, extraEnv);
  for (const auto& event : events) process.writeInput(event.dump() + "\n");
  process.closeInput();
  HostRun run{-1, {}, {}};
  while (const auto line = process.readLine(30s)) run.out.push_back(*line);
  run.exitCode = process.exitCode(30s);
  run.err = process.errorOutput();
  return run;
}

const std::vector<nlohmann::json> kRefusedThenGranted = {
    {{"do", "continue"}},
    {{"do", "type"}, {"field", "login"}, {"text", "alice"}},
    {{"do", "type"}, {"field", "password"}, {"text", "not-the-pässword"}},
    {{"do", "continue"}},
    {{"do", "paste"}, {"field", "password"}, {"text", "wonderland"}},
    {{"do", "continue"}},
};

void expectNoPassword(const std::string& log) {
  for (const char* secret : {"wonderland", "not-the-p", "p\u00e4ssword"}) {
    EXPECT_THAT(log, Not(HasSubstr(secret))) << "the log holds a password";
  }
}

TEST(InstallerHostLog, AppendsEachStepOfEachRunToAFileOfTheUsersAlone) {
  std::unique_ptr<testing_support::PrivateKeychain> keychain;
  if (testing_support::PrivateKeychain::available()) {
    keychain = std::make_unique<testing_support::PrivateKeychain>();
  }
  const TemporaryFolder folder;
  const auto log = folder.path() / "installer.log";
  {
    const testing_support::DevService service;
    ASSERT_TRUE(service.listening()) << service.failure();
    const HostRun run = runInstallerHost({"--script", "--log", log.string()}, kRefusedThenGranted);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.size(), kRefusedThenGranted.size()) << "one answer an event, as before";
  }
  // The service is gone: the transport fails.
  const HostRun failed = runInstallerHost({"--script", "--log", log.string()}, kRefusedThenGranted);
  EXPECT_EQ(failed.exitCode, 0) << failed.err;

  struct stat status {};
  ASSERT_EQ(::stat(log.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  const std::string text = contents(log);
  const std::string exchange =
      "exchange: POST https://localhost:" + std::to_string(testing_support::endpointPort()) +
      "/drivers/auth: reached 127.0.0.1 port " + std::to_string(testing_support::endpointPort());
  const std::vector<std::string> inOrder = {
      "installer-host ", " starts with the pane ", "the automation mode starts", exchange, "TLSv1.",
      "server certificate \"CN=localhost\" issued by \"CN=brelm-dev-service development CA\"",
      "HTTP 401, reply ", "0 redirects followed", "verdict: refused by the service", exchange,
      "HTTP 200, reply 15 bytes", "verdict: granted", "installer-host ends with exit status 0",
      // the second run, appended
      "the automation mode starts", "exchange: failed after ", "connection refused",
      "(libcurl: Failed to connect to localhost port",
      "verdict: Code 1 (no reply, or a reply that is not JSON)",
      "installer-host ends with exit status 0"};
  std::size_t at = 0;
  for (const auto& part : inOrder) {
    const std::size_t found = text.find(part, at);
    ASSERT_NE(found, std::string::npos) << "no \"" << part << "\" after\n" << text.substr(0, at);
    at = found + part.size();
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_THAT(line, ::testing::MatchesRegex("20[0-9-]{8}T[0-9:]{8}\\.[0-9]{3}Z [^ ].*")) << line;
  }
  expectNoPassword(text);
}

TEST(InstallerHostLog, DashWritesTheLogToStandardError) {
  // Stored or not, the log says the same of the exchange: only the exit status differs.
  std::unique_ptr<testing_support::PrivateKeychain> keychain;
  if (testing_support::PrivateKeychain::available()) {
    keychain = std::make_unique<testing_support::PrivateKeychain>();
  }
  const testing_support::DevService service;
  ASSERT_TRUE(service.listening()) << service.failure();
  const HostRun run = runInstallerHost({"--log", "-", "--script"}, kRefusedThenGranted);
  EXPECT_EQ(run.exitCode, keychain ? 0 : 3) << run.err;
  EXPECT_THAT(run.err, HasSubstr("Z verdict: refused by the service\n"));
  EXPECT_THAT(run.err, HasSubstr("Z verdict: granted\n"));
  expectNoPassword(run.err);
  for (const auto& answer : run.out) EXPECT_THAT(answer, Not(HasSubstr("verdict")));
}

// Said before any window opens or any event is read, in every mode.
TEST(InstallerHostLog, AFileThatCannotBeOpenedIsAnErrorBeforeAnythingElse) {
  const TemporaryFolder folder;
  std::ofstream(folder.path() / "theirs") << "theirs\n";
  std::filesystem::create_symlink(folder.path() / "theirs", folder.path() / "link");
  struct Case {
    std::filesystem::path path;
    const char* says;
  };
  const Case cases[] = {
      {folder.path() / "missing" / "installer.log", "No such file or directory"},
      {folder.path(), "Is a directory"},
      {folder.path() / "link", "is a symbolic link"},
  };
  for (const auto& c : cases) {
    for (const char* mode : {"--script", "--terminal", "--desktop"}) {
      const HostRun run = runInstallerHost({mode, "--log", c.path.string()}, {{{"do", "continue"}}},
                                           {"DISPLAY=", "WAYLAND_DISPLAY="});
      EXPECT_EQ(run.exitCode, 2) << mode << " " << c.path;
      EXPECT_THAT(run.err, HasSubstr("installer-host: "));
      EXPECT_THAT(run.err, HasSubstr(c.says)) << mode << " " << c.path;
      EXPECT_THAT(run.out, IsEmpty()) << mode;
    }
  }
  EXPECT_EQ(contents(folder.path() / "theirs"), "theirs\n");
  const HostRun noFile = runInstallerHost({"--script", "--log"}, {});
  EXPECT_EQ(noFile.exitCode, 2);
  EXPECT_THAT(noFile.err, HasSubstr("--log needs a file"));
}

TEST(InstallerHostCheckService, TrustsTheServiceWithItsAuthority) {
  const testing_support::DevService service;
  ASSERT_TRUE(service.listening()) << service.failure();
  const HostRun run = runInstallerHost({"--check-service"}, {});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string out;
  for (const auto& line : run.out) out += line + "\n";
  EXPECT_THAT(out, HasSubstr("  address reached: 127.0.0.1 port " +
                             std::to_string(testing_support::endpointPort()) + "\n"));
  EXPECT_THAT(out, HasSubstr("  TLS: TLSv1."));
  EXPECT_THAT(out, HasSubstr("    subject: CN=localhost\n"
                             "    issuer: CN=brelm-dev-service development CA\n"
                             "    names: DNS:localhost, IP:127.0.0.1\n"
                             "    expires: 20"));
  EXPECT_THAT(out, HasSubstr(", TLS handshake done "));
  EXPECT_THAT(out, ::testing::EndsWith("The endpoint answered and is trusted.\n"));
}

TEST(InstallerHostCheckService, RefusesAnotherAuthorityOrNothingListeningSayingWhy) {
  const TemporaryFolder folder;
  const auto stranger = testing_support::makeTestCertificates({"localhost", "127.0.0.1"});
  std::ofstream(folder.path() / "server.pem") << stranger.serverCertificatePem;
  std::ofstream(folder.path() / "server.key") << stranger.serverKeyPem;
  {
    const testing_support::DevService service(testing_support::endpointPort(),
                                              folder.path() / "server.pem",
                                              folder.path() / "server.key");
    ASSERT_TRUE(service.listening()) << service.failure();
    const HostRun run = runInstallerHost({"--check-service"}, {});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_FALSE(run.out.empty());
    EXPECT_THAT(run.out.back(),
                HasSubstr("The endpoint cannot be used: certificate not trusted (OpenSSL verify "
                          "result 20: unable to get local issuer certificate)"));
  }
  const HostRun nothing = runInstallerHost({"--check-service"}, {});
  EXPECT_EQ(nothing.exitCode, 1);
  ASSERT_FALSE(nothing.out.empty());
  EXPECT_THAT(nothing.out.back(), HasSubstr("The endpoint cannot be used: connection refused"));

  // A bundle of another make, without a check of its own.
  ChildProcess other({INSTALLER_HOST_PROGRAM, "--plugin", STALLING_PANE_BUNDLE, "--check-service"});
  EXPECT_EQ(other.exitCode(30s), 1);
  EXPECT_THAT(other.errorOutput(), HasSubstr("has no check of its service"));

  const HostRun mixed = runInstallerHost({"--check-service", "--script"}, {});
  EXPECT_EQ(mixed.exitCode, 2);
  EXPECT_THAT(mixed.err, HasSubstr("--check-service runs no installer"));
}

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// A server certificate of an authority the bundle does not trust, followed by an extra certificate
// of the server's choosing whose names would set the terminal's title, clear it, break its lines
// and turn its text around.
struct UntrustedChain {
  explicit UntrustedChain(const std::filesystem::path& folder) {
    const auto stranger = testing_support::makeTestCertificates({"localhost", "127.0.0.1"});
    const auto extra = testing_support::makeTestCertificates(
        {"\x1B]0;owned\x07", "x\x1B[2J.example", "a\u2028b\u202Ec.example"});
    certificate = folder / "chain.pem";
    key = folder / "server.key";
    std::ofstream(certificate) << stranger.serverCertificatePem << extra.serverCertificatePem;
    std::ofstream(key) << stranger.serverKeyPem;
  }
  std::filesystem::path certificate, key;
};

void expectNothingRaw(const std::string& out) {
  for (const std::string raw : {"\x1B", "\x07", "\u2028", "\u202E"}) {
    EXPECT_THAT(out, Not(HasSubstr(raw))) << "a text of the server's reached the terminal raw";
  }
}

// The chain an untrusted server presented is the first thing its administrator needs: shown in
// full, the extra certificates included, with every text of the server's made harmless.
TEST(InstallerHostCheckService, ShowsTheChainAnUntrustedServerPresentedWithItsTextsMadeHarmless) {
  const TemporaryFolder folder;
  const UntrustedChain chain(folder.path());
  const testing_support::DevService service(testing_support::endpointPort(),
                                            chain.certificate.string(), chain.key.string());
  ASSERT_TRUE(service.listening()) << service.failure();
  for (const bool probe : {false, true}) {
    const HostRun run =
        runInstallerHost(probe ? std::vector<std::string>{"--check-service", "--probe"}
                               : std::vector<std::string>{"--check-service"},
                         {});
    EXPECT_EQ(run.exitCode, 1);
    const std::string out = joinedLines(run.out);
    EXPECT_THAT(out, HasSubstr("  the certificates the server presented, not accepted:\n"
                               "  certificate 1 (the server's):\n"
                               "    subject: CN=localhost\n"
                               "    issuer: CN=BRELM test authority\n"
                               "    names: DNS:localhost, IP:127.0.0.1\n"));
    // OpenSSL's own escapes in a subject's controls; the names come raw, shown as the log does.
    EXPECT_THAT(out, HasSubstr("  certificate 2:\n    subject: CN=\"\\1B]0;owned\\07\"\n"));
    EXPECT_THAT(out, HasSubstr("    names: DNS:\u241B]0;owned\u2407, DNS:x\u241B[2J.example, "
                               "DNS:a\uFFFDb\uFFFDc.example\n"));
    EXPECT_THAT(out, Not(HasSubstr("connected not reached")));
    EXPECT_THAT(out, HasSubstr(probe ? "  probe: not sent, since the endpoint cannot be used\n"
                                     : "(connection only: no request is sent)\n"));
    EXPECT_THAT(out, ::testing::EndsWith("The endpoint cannot be used: certificate not trusted "
                                         "(OpenSSL verify result 20: unable to get local issuer "
                                         "certificate) (libcurl: SSL certificate problem: unable "
                                         "to get local issuer certificate)\n"));
    expectNothingRaw(out);
  }
}

// The probe's answer tells a token the service takes from one it refuses: the same request, to
// the service built with the pane's multiplier and to one built with another.
TEST(InstallerHostCheckService, ProbesTheServicesAnswerToTheToken) {
  struct Case {
    const char* what;
    std::optional<std::int64_t> multiplier;
    const char* reply;
  };
  const Case cases[] = {
      {"the pane's multiplier", std::nullopt, R"({"message":"Invalid login or password"})"},
      {"another multiplier", 104729, R"({"message":"Invalid token"})"},
  };
  for (const auto& c : cases) {
    const testing_support::DevService service(testing_support::endpointPort(),
                                              DEV_PKI_DIR "/server.pem", DEV_PKI_DIR "/server.key",
                                              c.multiplier);
    ASSERT_TRUE(service.listening()) << service.failure();
    const HostRun run = runInstallerHost({"--check-service", "--probe"}, {});
    EXPECT_EQ(run.exitCode, 0) << c.what << run.err;
    const std::string out = joinedLines(run.out);
    EXPECT_THAT(out, HasSubstr("  probe: one verification request as login "
                               "\"installer-host-check@invalid\", which no member can have"))
        << c.what;
    EXPECT_THAT(out, HasSubstr(std::string("    the service's reply: ") + c.reply + "\n"))
        << c.what;
    EXPECT_THAT(out, ::testing::EndsWith("The endpoint answered and is trusted.\n")) << c.what;

    const HostRun json = runInstallerHost({"--check-service", "--probe", "--json"}, {});
    EXPECT_EQ(json.exitCode, 0) << c.what;
    const auto object = nlohmann::json::parse(joinedLines(json.out));
    EXPECT_EQ(object["probe"]["reply"], c.reply) << c.what;
    EXPECT_EQ(object["probe"]["granted"], false) << c.what;
  }
}

// What a script reads: one JSON object, whether the service is trusted, untrusted or silent, and
// the exit status of the check in lines.
TEST(InstallerHostCheckService, PrintsOneJsonObjectTrustedUntrustedOrSilent) {
  const TemporaryFolder folder;
  const UntrustedChain chain(folder.path());
  const std::string url =
      "https://localhost:" + std::to_string(testing_support::endpointPort()) + "/drivers/auth";
  struct Case {
    const char* what;
    std::optional<UntrustedChain> certificates;
    bool listening;
    int status;
  };
  const Case cases[] = {
      {"trusted", std::nullopt, true, 0},
      {"untrusted", chain, true, 1},
      {"silent", std::nullopt, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<testing_support::DevService> service;
    if (c.listening && c.certificates) {
      service.emplace(testing_support::endpointPort(), c.certificates->certificate.string(),
                      c.certificates->key.string());
    } else if (c.listening) {
      service.emplace();
    }
    if (service) {
      ASSERT_TRUE(service->listening()) << service->failure();
    }
    const HostRun run = runInstallerHost({"--check-service", "--json"}, {});
    EXPECT_EQ(run.exitCode, c.status) << run.err;
    const std::string out = joinedLines(run.out);
    for (const char byte : out) {
      ASSERT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7F)) << "byte " << int(byte);
    }
    const auto object = nlohmann::json::parse(out);
    EXPECT_EQ(object["endpoint"], url);
    EXPECT_EQ(object["trusted"], c.status == 0);
    EXPECT_EQ(object["probe"], nullptr);
    EXPECT_EQ(object["address"].is_string(), c.listening);
    EXPECT_EQ(object["tls_version"].is_string(), c.listening);
    EXPECT_TRUE(object["times_ms"]["name_resolved"].is_number());
    if (!c.listening) {
      EXPECT_EQ(object["certificates"], nlohmann::json::array());
      EXPECT_THAT(object["failure"].get<std::string>(), HasSubstr("connection refused"));
      continue;
    }
    ASSERT_EQ(object["certificates"].size(), c.certificates ? 2u : 1u);
    const auto& server = object["certificates"][0];
    EXPECT_EQ(server["subject"], "CN=localhost");
    EXPECT_EQ(server["names"], nlohmann::json::array({"DNS:localhost", "IP:127.0.0.1"}));
    EXPECT_TRUE(server["days_left"].is_number_integer());
    EXPECT_THAT(server["expires"].get<std::string>(),
                ::testing::MatchesRegex("20[0-9]{2}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z"));
    if (c.certificates) {
      EXPECT_EQ(server["issuer"], "CN=BRELM test authority");
      EXPECT_EQ(object["certificates"][1]["names"],
                nlohmann::json::array({"DNS:\x1B]0;owned\x07", "DNS:x\x1B[2J.example",
                                       "DNS:a\u2028b\u202Ec.example"}))
          << "the exact names, read back from their escapes";
      EXPECT_EQ(object["times_ms"]["tls_handshake_done"], nullptr);
    } else {
      EXPECT_EQ(server["issuer"], "CN=brelm-dev-service development CA");
      EXPECT_EQ(object["failure"], nullptr);
      EXPECT_TRUE(object["times_ms"]["tls_handshake_done"].is_number());
    }
  }
  const HostRun alone = runInstallerHost({"--json"}, {});
  EXPECT_EQ(alone.exitCode, 2);
  EXPECT_THAT(alone.err, HasSubstr("--probe and --json go with --check-service"));
}

// The settings an administrator checks after a build, the certificate authority read from what
// was compiled in; the token multiplier never, in any form.
TEST(InstallerHostVersion, GivesTheBuiltInSettingsAndNeverTheTokenMultiplier) {
  ChildProcess version({INSTALLER_HOST_PROGRAM, "--version"});
  std::string out;
  while (const auto line = version.readLine(30s)) out += *line + "\n";
  EXPECT_EQ(version.exitCode(30s), 0) << version.errorOutput();
  EXPECT_THAT(out, ::testing::StartsWith("installer-host "));
  EXPECT_THAT(out, HasSubstr("\nendpoint: https://localhost:"));
  EXPECT_THAT(out, HasSubstr("\nhelp page: https://"));
  EXPECT_THAT(out, HasSubstr("\nprint server: "));
  EXPECT_THAT(out, HasSubstr("\nprint queues:"));
  // The development authority, as scripts/dev-pki made it.
  EXPECT_THAT(out, HasSubstr("service's certificate authority (built in):\n"
                             "  subject: CN=brelm-dev-service development CA\n"
                             "  expires: 20"));
  const std::string multiplier = std::to_string(testing_support::builtTokenMultiplier());
  EXPECT_THAT(out, Not(HasSubstr(multiplier)));
  EXPECT_THAT(out, Not(HasSubstr("multiplier")));
}

}  // namespace
