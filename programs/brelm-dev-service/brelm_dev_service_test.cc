// The real program over real TLS on loopback, with certificates from scripts/dev-pki.
#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "programs/brelm-dev-service/day_token.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that children get
// the test's own environment.
extern char** environ;

namespace dev_service {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Far from the build's default, and wrapping once multiplied by any day but the first.
constexpr std::int64_t kMultiplier = 4611686018427387905;
// An upper limit, not a delay: the waits end as soon as the line or the exit arrives. Its count is
// also passed to curl as seconds, so the unit matters.
constexpr auto kLivenessWait = 20s;

// A child process with pipes to its standard output and error and, if asked, its standard
// input; killed if a test leaves it running.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv, bool pipeStdin = false) {
    int out[2];
    int err[2];
    int in[2] = {-1, -1};
    // Without close-on-exec the child would inherit the test's ends as well, and a child holding
    // the write end of its own standard input would never see that input end. The copies made by
    // dup2 do not carry the flag, so the standard streams survive the exec.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 ||
        (pipeStdin && pipe2(in, O_CLOEXEC) != 0)) {
      throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    if (pipeStdin) posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    // The pointers refer to the strings in argv, which outlive the call, and the list must end
    // with a null pointer.
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // The first argument is used as a path and not looked up in PATH, which is why callers write
    // /bin/bash in full.
    const int spawned = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The test must give up its copies of the write ends, or reading would never reach end of file
    // after the child has ended.
    close(out[1]);
    close(err[1]);
    stdout_ = out[0];
    stderr_ = err[0];
    if (pipeStdin) {
      close(in[0]);
      stdin_ = in[1];
    }
    if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  }
  ~Child() {
    // Once status_ is set the process has been reaped and its number may belong to another one, so
    // it must not be signalled. Otherwise the wait after the kill keeps a zombie from staying
    // behind.
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(stdout_);
    close(stderr_);
    if (stdin_ >= 0) close(stdin_);
  }

  void writeAndCloseStdin(const std::string& text) {
    ASSERT_EQ(write(stdin_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // Closing is what tells the child that its input is complete. Setting -1 keeps the destructor
    // from closing the same number again, by then perhaps another file.
    close(stdin_);
    stdin_ = -1;
  }

  // One line of standard output without its line feed; nothing at end of output or when none
  // comes in time.
  std::optional<std::string> readLine() {
    const auto deadline = std::chrono::steady_clock::now() + kLivenessWait;
    std::string line;
    char c = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{stdout_, POLLIN, 0};
      // Waiting in slices of 100 ms lets the loop look at the deadline again when the child stays
      // silent.
      if (poll(&ready, 1, 100) <= 0) continue;
      // One byte at a time, so nothing after the line feed is taken from the next call. At end of
      // output an unfinished line is dropped.
      if (read(stdout_, &c, 1) != 1) return std::nullopt;
      if (c == '\n') return line;
      line.push_back(c);
    }
    return std::nullopt;
  }

  // Everything written to standard error, once the process has ended.
  std::string errorOutput() {
    // Reading goes on until end of file, which would block while the child still holds the pipe;
    // call waitForExit first. The text is consumed, so a second call returns an empty string.
    if (!status_) return "(unread: the process is still running)";
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(stderr_, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
  }

  void signal(int number) { kill(pid_, number); }

  // The wait status once the process has ended, nothing if it outlives the wait.
  std::optional<int> waitForExit() {
    const auto deadline = std::chrono::steady_clock::now() + kLivenessWait;
    while (!status_ && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      // WNOHANG makes this return at once while the child runs. The status can be collected only
      // once, so it is kept in status_ and later calls return it without waiting.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
      } else {
        std::this_thread::sleep_for(10ms);
      }
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  int stderr_ = -1;
  int stdin_ = -1;
  // The raw wait status, to be read with WIFEXITED and WEXITSTATUS. Being set also means that the
  // child has been reaped.
  std::optional<int> status_;
};

// Certificates from scripts/dev-pki in a directory of the suite's own.
class DevServiceCommandLine : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X's.
    char dirTemplate[] = "/tmp/dev-service-test.XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    pkiDir_ = dirTemplate;
    Child pki({"/bin/bash", DEV_PKI_SCRIPT, pkiDir_.string()});
    const auto status = pki.waitForExit();
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "dev-pki failed: " << pki.errorOutput();
  }
  static void TearDownTestSuite() { fs::remove_all(pkiDir_); }

  // Port 0 lets the system pick a free port, so parallel runs do not collide. The extra arguments
  // go last, so a repeated option such as --cert comes after the default one.
  static std::vector<std::string> serviceCommand(std::vector<std::string> more = {}) {
    std::vector<std::string> command = {DEV_SERVICE_PROGRAM,
                                        "--port",
                                        "0",
                                        "--cert",
                                        (pkiDir_ / "server.pem").string(),
                                        "--key",
                                        (pkiDir_ / "server.key").string(),
                                        "--accounts",
                                        DEMO_ACCOUNTS_FILE,
                                        "--token-multiplier",
                                        std::to_string(kMultiplier)};
    command.insert(command.end(), more.begin(), more.end());
    return command;
  }

  // Waits for the end itself. The fatal check leaves just this function, and standard error is
  // read only when the status is wrong.
  static void expectExitStatus(Child& child, int expected) {
    const auto status = child.waitForExit();
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == expected)
        << "wait status " << *status << ", standard error: " << child.errorOutput();
  }

  static inline fs::path pkiDir_;
};

// A file that cannot be opened gives an empty string and no error, which the callers have to allow
// for.
std::string fileText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST_F(DevServiceCommandLine, DevPkiKeepsAValidSetAndRemakesAnIncompleteOne) {
  const std::vector<std::string> files = {"ca.pem", "ca.key", "server.pem", "server.key"};
  const auto snapshot = [&] {
    std::vector<std::string> texts;
    for (const auto& name : files) texts.push_back(fileText(pkiDir_ / name));
    return texts;
  };
  const auto runDevPki = [&] {
    Child pki({"/bin/bash", DEV_PKI_SCRIPT, pkiDir_.string()});
    expectExitStatus(pki, 0);
  };
  const auto first = snapshot();
  for (const char* key : {"ca.key", "server.key"}) {
    // The private keys must be readable and writable by their owner and by nobody else, mode 0600.
    EXPECT_EQ(fs::status(pkiDir_ / key).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << key;
  }

  runDevPki();
  EXPECT_EQ(snapshot(), first);

  // One missing file has to renew all four, since a new key fits neither the old certificate nor
  // its authority.
  fs::remove(pkiDir_ / "server.key");
  runDevPki();
  const auto remade = snapshot();
  for (std::size_t i = 0; i < files.size(); ++i) {
    // A missing file reads as empty text, which would pass the comparison below as being
    // different.
    EXPECT_FALSE(remade[i].empty()) << files[i];
    EXPECT_NE(remade[i], first[i]) << files[i] << " was kept";
  }
}

TEST_F(DevServiceCommandLine, RefusesToStartWithoutUsableFiles) {
  const std::vector<std::vector<std::string>> faults = {
      {"--accounts", (pkiDir_ / "none.json").string()},
      {"--accounts", (pkiDir_ / "ca.pem").string()},
      {"--cert", (pkiDir_ / "none.pem").string()},
      {"--cert", (pkiDir_ / "ca.key").string()},
      {"--key", (pkiDir_ / "ca.key").string()},  // not the certificate's key
  };
  for (const auto& fault : faults) {
    Child service(serviceCommand(fault));
    SCOPED_TRACE(fault[0] + " " + fault[1]);
    // Nothing may be printed on standard output: a line there is how the service reports that it
    // listens.
    EXPECT_EQ(service.readLine(), std::nullopt);
    expectExitStatus(service, 1);
  }
}

TEST_F(DevServiceCommandLine, RefusesNonLoopbackAddress) {
  Child service(serviceCommand({"--bind", "0.0.0.0"}));
  EXPECT_EQ(service.readLine(), std::nullopt);
  // A refused option value ends with 2, while unusable files end with 1.
  expectExitStatus(service, 2);
}

TEST_F(DevServiceCommandLine, HashPasswordReadsTheSecretFromStdin) {
  // The password goes through the pipe and not the arguments, which other processes could list.
  Child hasher({DEV_SERVICE_PROGRAM, "hash-password", "--login", "carol", "--iterations", "1000"},
               /*pipeStdin=*/true);
  hasher.writeAndCloseStdin("s3cret\n");
  const auto entry = hasher.readLine();
  expectExitStatus(hasher, 0);
  ASSERT_TRUE(entry);
  // rfind with position 0 tests the beginning only, because the salt that follows changes from run
  // to run.
  EXPECT_EQ(entry->rfind(R"({"login":"carol","salt":")", 0), 0u) << *entry;
  EXPECT_EQ(entry->find("s3cret"), std::string::npos);
}

// The status stays 0 when no response arrived.
struct HttpReply {
  long status = 0;
  std::string contentType;
  std::string body;
};

// curl may deliver a body in several pieces without a closing zero, so each is appended by length.
// Returning any other count would make curl abort the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// A running service and a client that trusts only the development authority.
class DevServiceRunning : public DevServiceCommandLine {
 protected:
  // This hides the function of the same name in the base fixture, which must be called explicitly
  // or there would be no certificates.
  static void SetUpTestSuite() {
    DevServiceCommandLine::SetUpTestSuite();
    curl_global_init(CURL_GLOBAL_DEFAULT);
  }
  static void TearDownTestSuite() {
    curl_global_cleanup();
    DevServiceCommandLine::TearDownTestSuite();
  }

  // Each test gets its own service. Waiting for the line ensures that the service is listening
  // before the first request, and the line is the only source of the port.
  void SetUp() override {
    service_.emplace(serviceCommand());
    const auto line = service_->readLine();
    ASSERT_TRUE(line) << "the service printed no line: " << stopAndReadLog();
    const std::string prefix = "listening on https://127.0.0.1:";
    ASSERT_EQ(line->rfind(prefix, 0), 0u) << *line;
    ASSERT_TRUE(line->ends_with("/drivers/auth")) << *line;
    url_ = line->substr(std::string("listening on ").size());
  }

  // The order matters: errorOutput gives the log only after waitForExit has seen the process end.
  std::string stopAndReadLog() {
    service_->signal(SIGTERM);
    service_->waitForExit();
    return service_->errorOutput();
  }

  HttpReply post(const std::string& body, const std::string& token) {
    return send("POST", body, token);
  }

  HttpReply send(const std::string& method, const std::string& body, const std::string& token) {
    HttpReply reply;
    CURL* curl = curl_easy_init();
    const std::string tokenHeader = "token: " + token;
    curl_slist* headers = curl_slist_append(nullptr, tokenHeader.c_str());
    headers = curl_slist_append(headers, "Content-Type: application/json");
    const std::string caFile = (pkiDir_ / "ca.pem").string();
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    // Keeps a proxy set in the environment from being used for the loopback address.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    // Clears curl's default certificate directory, so that the system's authorities cannot vouch
    // for the server.
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // curl keeps the pointer and does not copy the text, so body must live until the transfer is
    // over. The header list has to last as long.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    // Replaces just the method word; the request still carries the body, even for GET.
    if (method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(kLivenessWait.count()));
    const CURLcode result = curl_easy_perform(curl);
    // Not fatal, so the list and the handle are still freed after a failed transfer.
    EXPECT_EQ(result, CURLE_OK) << curl_easy_strerror(result);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    char* contentType = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType);
    // The text belongs to the handle and has to be copied before the cleanup below.
    if (contentType != nullptr) reply.contentType = contentType;
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
  }

  // The token of the day at `offset` from UTC now, as a client in that zone sends it.
  static std::string tokenAt(std::chrono::hours offset) {
    const std::time_t there =
        std::time(nullptr) + std::chrono::duration_cast<std::chrono::seconds>(offset).count();
    std::tm date{};
    gmtime_r(&there, &date);
    return expectedToken(date.tm_mday, kMultiplier);
  }

  // The token of this machine's own local day.
  static std::string todaysToken() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return expectedToken(local.tm_mday, kMultiplier);
  }

  // Destroyed with the fixture after each test, which kills a service the test did not stop.
  std::optional<Child> service_;
  std::string url_;
};

// A member's token carries their own local day: the service takes that of every zone, from the
// furthest behind UTC to the furthest ahead, and refuses a day that is current nowhere.
TEST_F(DevServiceRunning, TakesTheDayOfEveryZoneOnEarth) {
  const std::string alice = R"({"login":"alice","password":"wonderland","type":"printers"})";
  for (const int hours : {-12, -8, -3, 0, 1, 9, 14}) {
    EXPECT_EQ(post(alice, tokenAt(std::chrono::hours(hours))).status, 200) << "UTC" << hours;
  }
  EXPECT_EQ(post(alice, tokenAt(std::chrono::hours(-12 - 24))).status, 400)
      << "the day before UTC-12's";
  EXPECT_EQ(post(alice, tokenAt(std::chrono::hours(14 + 24))).status, 400)
      << "the day after UTC+14's";
}

TEST_F(DevServiceRunning, GrantsAndRefusesOverTlsWithoutLoggingSecrets) {
  const auto granted =
      post(R"({"login":"alice","password":"wonderland","type":"printers"})", todaysToken());
  EXPECT_EQ(granted.status, 200);
  EXPECT_EQ(granted.contentType, "application/json");
  EXPECT_EQ(granted.body, R"({"access":true})");

  // An ordinary literal, because a raw one would send \xC3 as four characters instead of one byte.
  const auto nonAscii = post(
      "{\"login\":\"jean dupont\",\"password\":\"mot de passe \xC3\xA9\",\"type\":\"printers\"}",
      todaysToken());
  EXPECT_EQ(nonAscii.status, 200);
  EXPECT_EQ(nonAscii.body, R"({"access":true})");

  const auto wrongPassword =
      post(R"({"login":"alice","password":"builder","type":"printers"})", todaysToken());
  EXPECT_EQ(wrongPassword.status, 401);
  EXPECT_EQ(wrongPassword.contentType, "application/json");
  EXPECT_EQ(wrongPassword.body, R"({"message":"Invalid login or password"})");

  const auto wrongToken =
      post(R"({"login":"alice","password":"wonderland","type":"printers"})", "7919");
  EXPECT_EQ(wrongToken.status, 400);
  EXPECT_EQ(wrongToken.body, R"({"message":"Invalid token"})");

  const std::string log = stopAndReadLog();
  // Finding this entry proves that the log was really read; an empty log would pass the searches
  // for secrets below.
  EXPECT_NE(log.find("POST /drivers/auth: granted"), std::string::npos) << log;
  for (const std::string& secret : {std::string("wonderland"), std::string("builder"),
                                    std::string("mot de passe"), todaysToken()}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in the log: " << log;
  }
}

TEST_F(DevServiceRunning, AnswersEverythingElseInJson) {
  const std::string good = R"({"login":"alice","password":"wonderland","type":"printers"})";
  // Some of these the checker refuses, others the HTTP library before it.
  for (const char* method : {"GET", "PUT", "DELETE", "TRACE", "BREW"}) {
    const auto reply = send(method, good, todaysToken());
    EXPECT_EQ(reply.status, 404) << method;
    EXPECT_EQ(reply.contentType, "application/json") << method;
    EXPECT_EQ(reply.body, R"({"message":"Not found"})") << method;
  }
  // Blanks before a JSON value are allowed, so the size is the one thing wrong with this request.
  const auto huge = post(std::string(1024 * 1024, ' ') + good, todaysToken());
  EXPECT_EQ(huge.status, 413);
  EXPECT_EQ(huge.body, R"({"message":"Request too large"})");
}

TEST_F(DevServiceRunning, EndsCleanlyOnSigterm) {
  service_->signal(SIGTERM);
  // Requires a normal exit with 0: a process that SIGTERM killed outright would not count as
  // exited.
  expectExitStatus(*service_, 0);
}

}  // namespace
}  // namespace dev_service
