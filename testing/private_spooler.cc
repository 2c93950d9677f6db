/*
 * Runs cupsd, dbus-daemon and ippeveprinter as child processes for a test and holds the test back
 * until they take connections. The constructors lay out a temporary folder, write the
 * configuration files into it, then spawn the daemons with their output going to logs there.
 * Readiness is found by polling a socket with connect(), and a daemon that stays unreachable ends
 * in an exception carrying its log. Cleanup rests on member order: the folder is declared before
 * the daemons, so it outlives them even when a constructor throws halfway.
 */
#include "testing/private_spooler.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

// POSIX leaves this declaration to the program; TestDaemon copies its entries into each child's
// environment.
extern char** environ;

namespace testing_support {
namespace {

using namespace std::chrono_literals;

// A folder the spooler's unprivileged children (group lp) use.
void makeFolder(const std::string& path, mode_t mode, bool forLp) {
  std::filesystem::create_directories(path);
  if (forLp) {
    // Without a group named lp the folder keeps its ownership and no error is raised. The chmod
    // comes last and sets the exact mode, which the umask would otherwise have trimmed at
    // creation.
    if (const group* lp = ::getgrnam("lp"); lp && ::chown(path.c_str(), 0, lp->gr_gid) != 0) {
      throw std::runtime_error("chown " + path + ": " + std::strerror(errno));
    }
  }
  ::chmod(path.c_str(), mode);
}

void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
  // The stream is a temporary, so the text is flushed and the file closed before its mode is
  // changed.
  std::ofstream(path, std::ios::trunc) << text;
  ::chmod(path.c_str(), mode);
}

bool connects(int family, const sockaddr* address, socklen_t length) {
  // A new socket for each attempt, because POSIX leaves a socket's state unspecified after a
  // failed connect().
  const int s = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  const bool connected = ::connect(s, address, length) == 0;
  ::close(s);
  return connected;
}

// Probes before looking at the clock, so a wait of 0 ms still gives one try. The steady clock
// keeps the deadline right when the system time is changed.
template <typename Probe>
bool awaitTrue(Probe probe, std::chrono::milliseconds wait) {
  const auto end = std::chrono::steady_clock::now() + wait;
  while (!probe()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

}  // namespace

PrivateFolder::PrivateFolder(const char* prefix)
    : path_(std::string("/tmp/") + prefix + ".XXXXXX") {
  // mkdtemp writes the chosen name over the six X characters in place, so path_ holds the real
  // folder from here on.
  if (!::mkdtemp(path_.data())) {
    throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
  }
  // The spooler's filters and backends run as lp, which must be able to pass through.
  ::chmod(path_.c_str(), 0711);
}

PrivateFolder::~PrivateFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool awaitUnixSocket(const std::string& path, std::chrono::milliseconds wait) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The structure was zeroed and its last byte is left alone, so the path stays null-terminated.
  // On Linux that leaves 107 bytes for it; the spooler's "/tmp/private-spooler.XXXXXX/cups.sock"
  // takes 37.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return awaitTrue(
      [&] { return connects(AF_UNIX, reinterpret_cast<sockaddr*>(&address), sizeof address); },
      wait);
}

bool awaitLoopbackPort(int port, std::chrono::milliseconds wait) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return awaitTrue(
      [&] { return connects(AF_INET, reinterpret_cast<sockaddr*>(&address), sizeof address); },
      wait);
}

TestDaemon::TestDaemon(const std::vector<std::string>& argv,
                       const std::vector<std::string>& extraEnv, const std::string& logFile) {
  std::vector<char*> args;
  // The pointers borrow from the caller's strings, which outlive the spawn; posix_spawn wants
  // char* but does not modify them.
  for (const auto& argument : argv) args.push_back(const_cast<char*>(argument.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (char** entry = environ; *entry; ++entry) env.push_back(*entry);
  for (const auto& entry : extraEnv) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Appending keeps the output of an earlier run when a daemon is started again on the same
  // folder.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Must follow the opening of standard output, since the actions run in the order they were
  // added.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // posix_spawn returns the error number instead of setting errno, hence strerror(spawned) below.
  // args[0] is taken as a path, with no search of PATH.
  const int spawned = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(spawned));
  }
}

// One object owns a process at a time: the source is left with -1, which makes its stop() do
// nothing.
TestDaemon::TestDaemon(TestDaemon&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }

TestDaemon& TestDaemon::operator=(TestDaemon&& other) noexcept {
  if (this != &other) {
    // The process held so far is ended and reaped before its id is overwritten. The incoming one
    // is already running by then, so a spooler should be stopped before it is started again.
    stop();
    pid_ = other.pid_;
    other.pid_ = -1;
  }
  return *this;
}

TestDaemon::~TestDaemon() { stop(); }

// With WNOHANG, waitpid returns 0 while the child lives, its id once it has ended, and -1 when
// there is no such child.
bool TestDaemon::running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

void TestDaemon::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Both the child's id and -1 count as ended, so a child already reaped does not cost the ten
  // seconds.
  const bool ended = awaitTrue([&] { return ::waitpid(pid_, nullptr, WNOHANG) != 0; }, 10s);
  if (!ended) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // Makes a second stop() harmless, as when an owner's destructor stops the daemon and the
  // member's destructor follows.
  pid_ = -1;
}

PrivateSpooler::PrivateSpooler(bool startNow, std::string extraConfiguration)
    : folder_("private-spooler"), socket_(folder_.path() + "/cups.sock") {
  const std::string& folder = folder_.path();
  makeFolder(folder + "/serverroot", 0755, true);
  makeFolder(folder + "/spool", 0710, true);
  // The sticky bit lets members of lp create files here without being able to remove one
  // another's.
  makeFolder(folder + "/spool/tmp", 01770, true);
  makeFolder(folder + "/cache", 0770, true);
  makeFolder(folder + "/state", 0755, true);
  makeFolder(folder + "/log", 0755, false);
  makeFolder(folder + "/ssl", 0700, false);
  // The policy's single limit asks for no login. The extra configuration starts on a line of its
  // own because the text before it ends in a newline.
  writeFile(folder + "/cupsd.conf", "Listen " + socket_ +
                                        "\n"
                                        "LogLevel info\n"
                                        "Browsing No\n"
                                        "WebInterface No\n"
                                        "<Policy default>\n"
                                        "  <Limit All>\n"
                                        "    Order deny,allow\n"
                                        "  </Limit>\n"
                                        "</Policy>\n" +
                                        extraConfiguration);
  writeFile(folder + "/cups-files.conf",
            "ServerRoot " + folder + "/serverroot\n" + "RequestRoot " + folder + "/spool\n" +
                "CacheDir " + folder + "/cache\n" + "StateDir " + folder + "/state\n" + "TempDir " +
                folder + "/spool/tmp\n" + "AccessLog " + folder + "/log/access_log\n" +
                "ErrorLog " + folder + "/log/error_log\n" + "PageLog " + folder +
                "/log/page_log\n" + "Printcap " + folder + "/printcap\n" + "ServerKeychain " +
                folder + "/ssl\n" + "User lp\nGroup lp\nSystemGroup root\n");
  if (startNow) start();
}

PrivateSpooler::~PrivateSpooler() { stop(); }

void PrivateSpooler::start() {
  const std::string& folder = folder_.path();
  // With -f cupsd stays in the foreground, so the spawned id remains the daemon's own and stop()
  // signals the right process.
  cupsd_ = TestDaemon(
      {"/usr/sbin/cupsd", "-f", "-c", folder + "/cupsd.conf", "-s", folder + "/cups-files.conf"},
      {}, folder + "/cupsd.out");
  if (!awaitUnixSocket(socket_, 20s)) {
    std::ifstream log(folder + "/cupsd.out");
    throw std::runtime_error("cupsd did not start: " +
                             std::string(std::istreambuf_iterator<char>(log), {}));
  }
}

void PrivateSpooler::stop() {
  cupsd_.stop();
  ::unlink(socket_.c_str());
}

PrivatePrintServer::PrivatePrintServer(int port, std::vector<PrintServerAccount> accounts)
    : port_(port), folder_("private-print-server") {
  const std::string& folder = folder_.path();
  makeFolder(folder + "/keys", 0700, false);
  makeFolder(folder + "/spool", 0755, false);
  const std::string bus = folder + "/system_bus";
  writeFile(folder + "/bus.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>system</type><listen>unix:path=" +
                bus +
                "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
                "<allow own=\"*\"/><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                "</policy></busconfig>\n");
  bus_ = TestDaemon({"/usr/bin/dbus-daemon", "--nofork", "--config-file=" + folder + "/bus.conf"},
                    {}, folder + "/bus.log");
  // The printer is given this bus's address, so the bus has to answer before the printer starts.
  if (!awaitUnixSocket(bus, 10s)) throw std::runtime_error("the private system bus did not start");

  std::vector<std::string> argv = {"/usr/sbin/ippeveprinter",
                                   "-K",
                                   folder + "/keys",
                                   "-d",
                                   spoolFolder(),
                                   "-k",
                                   "-c",
                                   "/bin/true",
                                   "-p",
                                   std::to_string(port),
                                   "-r",
                                   "off",
                                   "-f",
                                   "application/pdf,image/pwg-raster,text/plain"};
  // The name is stored before the file is written, so the file is removed even if a later step
  // throws. Process id and port keep servers apart: process 4242 on port 8631 gives
  // "brelm-test-print-server-4242-8631".
  if (!accounts.empty()) {
    // PAM takes a service by its name in /etc/pam.d, in lower case.
    pamService_.name =
        "brelm-test-print-server-" + std::to_string(::getpid()) + "-" + std::to_string(port);
    nlohmann::json list = nlohmann::json::array();
    // Each account becomes a two-element array, such as ["alice","wonderland"], the shape the
    // checker looks up. JSON quoting lets a password hold commas, quotes or backslashes.
    for (const auto& account : accounts) list.push_back({account.login, account.password});
    writeFile(folder + "/accounts.json", list.dump(), 0600);
    // pam_exec passes the login in PAM_USER and, through expose_authtok, the password on standard
    // input, where a trailing null byte is dropped. Exit status 0 accepts the pair. The attempt is
    // recorded before exiting, so a test sees it once the answer arrives.
    writeFile(folder + "/check-password",
              "import json, os, sys\n"
              "password = sys.stdin.buffer.read()\n"
              "if password.endswith(b'\\0'):\n"
              "    password = password[:-1]\n"
              "login = os.environ.get('PAM_USER', '')\n"
              "accounts = json.load(open(sys.argv[1], encoding='utf-8'))\n"
              "ok = [login, password.decode('utf-8', 'replace')] in accounts\n"
              "with open(sys.argv[2], 'a', encoding='utf-8') as attempts:\n"
              "    attempts.write(login + ('\\tok' if ok else '\\trefused') + '\\n')\n"
              "sys.exit(0 if ok else 1)\n",
              0600);
    // Python is given the script as an argument, so its mode of 0600 needs no execute bit.
    writeFile("/etc/pam.d/" + pamService_.name,
              "auth required pam_exec.so expose_authtok quiet /usr/bin/python3 " + folder +
                  "/check-password " + folder + "/accounts.json " + attemptsFile() +
                  "\naccount required pam_permit.so\n");
    argv.insert(argv.end(), {"-A", "--pam-service", pamService_.name});
  }
  argv.push_back("brelm-test-printer-" + std::to_string(port));
  printer_ =
      TestDaemon(argv, {"DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + bus}, folder + "/ippeveprinter.log");
  if (!awaitLoopbackPort(port, 20s)) {
    std::ifstream log(folder + "/ippeveprinter.log");
    throw std::runtime_error("ippeveprinter did not start: " +
                             std::string(std::istreambuf_iterator<char>(log), {}));
  }
}

// An empty name means that no accounts were given and no file was written.
PrivatePrintServer::PamService::~PamService() {
  if (!name.empty()) ::unlink(("/etc/pam.d/" + name).c_str());
}

PrivatePrintServer::~PrivatePrintServer() {
  // The printer goes first, as it is a client of the bus. The service file and then the folder
  // follow as members are destroyed.
  printer_.stop();
  bus_.stop();
}

std::string PrivatePrintServer::uri() const {
  return "ipps://127.0.0.1:" + std::to_string(port_) + "/ipp/print";
}

}  // namespace testing_support
