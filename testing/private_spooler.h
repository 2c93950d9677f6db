// A print spooler and a print server of a test's own, for tests run as root:
//
// - PrivateSpooler: `cupsd -f` with its configuration, folders, logs and a Unix socket in a
//   private folder; clients reach it with clientEnvironment() (CUPS_SERVER). It can be made
//   before it runs (start() later), stopped and started again on the same folder.
// - PrivatePrintServer: `ippeveprinter` on 127.0.0.1, a real IPP Everywhere printer over TLS
//   (ipps://127.0.0.1:PORT/ipp/print) with its keys (-K) and spool in a private folder and a
//   private D-Bus daemon posing as the system bus (it needs one for DNS-SD). Given accounts, it
//   demands Basic authentication and checks the pair through a PAM service of its own
//   (pam_exec and a checker that records each attempt). It keeps each job's document in its
//   spool and is done with a job at once (its command is /bin/true), so the next one is not
//   answered "busy"; the service's file is the one thing put
//   outside the private folder (/etc/pam.d/NAME), and goes with the server.
//
// Each daemon's output goes to a log file in its folder, so a busy daemon never blocks on a pipe.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A daemon started by a test, stopped (SIGTERM, then SIGKILL) when it goes.
class TestDaemon {
 public:
  TestDaemon() = default;
  // Starts argv[0] (a path) with the test's environment plus `extraEnv`, its standard input on
  // /dev/null and its output appended to `logFile`. Throws std::runtime_error when it cannot.
  TestDaemon(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
             const std::string& logFile);
  TestDaemon(TestDaemon&& other) noexcept;
  TestDaemon& operator=(TestDaemon&& other) noexcept;
  ~TestDaemon();

  bool running() const;
  void stop();

 private:
  pid_t pid_ = -1;
};

// A folder made for a test under /tmp (mode 0711), removed with everything in it when it goes.
class PrivateFolder {
 public:
  explicit PrivateFolder(const char* prefix);
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class PrivateSpooler {
 public:
  // `extraConfiguration` is appended to cupsd.conf (a LogLevel, a Policy...).
  explicit PrivateSpooler(bool startNow = true, std::string extraConfiguration = "");
  ~PrivateSpooler();
  PrivateSpooler(const PrivateSpooler&) = delete;
  PrivateSpooler& operator=(const PrivateSpooler&) = delete;

  // Starts cupsd and waits until its socket takes connections; throws when it does not.
  void start();
  void stop();

  const std::string& folder() const { return folder_.path(); }
  const std::string& socketPath() const { return socket_; }
  std::string errorLog() const { return folder() + "/log/error_log"; }
  // "CUPS_SERVER=SOCKET", for a client's environment.
  std::vector<std::string> clientEnvironment() const { return {"CUPS_SERVER=" + socket_}; }

 private:
  PrivateFolder folder_;
  std::string socket_;
  TestDaemon cupsd_;
};

struct PrintServerAccount {
  std::string login;
  std::string password;
};

class PrivatePrintServer {
 public:
  // Serves on 127.0.0.1:`port`. With no account it asks for no authentication.
  explicit PrivatePrintServer(int port, std::vector<PrintServerAccount> accounts = {});
  ~PrivatePrintServer();
  PrivatePrintServer(const PrivatePrintServer&) = delete;
  PrivatePrintServer& operator=(const PrivatePrintServer&) = delete;

  int port() const { return port_; }
  std::string uri() const;
  const std::string& folder() const { return folder_.path(); }
  // The spool where the printer keeps each job it printed.
  std::string spoolFolder() const { return folder() + "/spool"; }
  // Each login the PAM check was asked about, one a line with "ok" or "refused" after a tab.
  std::string attemptsFile() const { return folder() + "/attempts"; }

 private:
  // Removes the PAM service's file, however the server's construction ends.
  struct PamService {
    std::string name;
    ~PamService();
  };
  int port_;
  PrivateFolder folder_;
  PamService pamService_;
  TestDaemon bus_;
  TestDaemon printer_;
};

// Whether something accepts connections at a Unix socket's path or on 127.0.0.1:port, within
// `wait`.
bool awaitUnixSocket(const std::string& path, std::chrono::milliseconds wait);
bool awaitLoopbackPort(int port, std::chrono::milliseconds wait);

}  // namespace testing_support
