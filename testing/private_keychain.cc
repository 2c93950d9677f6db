/*
 * Starts and stops a keychain of the test's own through a script, and talks to it over D-Bus with
 * dbus-send. The constructor puts the bus address and folder that the script prints into the
 * process's environment; the destructor puts the former values back, so keychains alive together
 * must go in reverse order. askSecretService() names no bus and reaches the keychain through that
 * environment alone. The password, the process number and the log are read from files in the
 * keychain's folder.
 */
#include "testing/private_keychain.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "testing/program_run.h"

namespace testing_support {
namespace {

constexpr const char* kBusVariable = "DBUS_SESSION_BUS_ADDRESS";
constexpr const char* kRuntimeVariable = "XDG_RUNTIME_DIR";

// `call` holds the object's path, the method with its interface, then the typed arguments, in
// dbus-send's order. A call that fails throws, so callers see only replies.
std::string askSecretService(const std::vector<std::string>& call) {
  std::vector<std::string> arguments = {"--session", "--print-reply=literal",
                                        "--dest=org.freedesktop.secrets"};
  arguments.insert(arguments.end(), call.begin(), call.end());
  const auto result = runProgram("dbus-send", arguments);
  if (result.exitStatus != 0) throw std::runtime_error("dbus-send failed: " + result.err);
  return result.out;
}

std::string trimmed(const std::string& text) {
  // For "  /a\n" the first kept character is at 2 and the last at 3, which gives "/a". A text of
  // nothing but blanks gives an empty string.
  const auto first = text.find_first_not_of(" \n");
  const auto last = text.find_last_not_of(" \n");
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

}  // namespace

std::string keychainName(Keychain keychain) {
  switch (keychain) {
    case Keychain::gnomeKeyring:
      return "gnome-keyring";
    case Keychain::kwallet:
      return "kwallet";
    case Keychain::keepassxc:
      return "keepassxc";
  }
  return "?";
}

// Looks for the programs on the PATH without starting them, so a keychain reported here may still
// fail to start.
bool PrivateKeychain::available(Keychain keychain) {
  switch (keychain) {
    case Keychain::gnomeKeyring:
      return !findOnPath("gnome-keyring-daemon").empty();
    case Keychain::kwallet:
      return !findOnPath("kwalletd5").empty() && !findOnPath("openssl").empty();
    case Keychain::keepassxc:
      return !findOnPath("keepassxc").empty() && !findOnPath("keepassxc-cli").empty();
  }
  return false;
}

PrivateKeychain::PrivateKeychain(Keychain keychain, bool asks, const std::string& display) {
  std::vector<std::string> arguments = {"start", "--keychain", keychainName(keychain)};
  if (asks) arguments.push_back("--asks");
  if (!display.empty()) arguments.insert(arguments.end(), {"--display", display});
  const auto started = runProgram(PRIVATE_KEYCHAIN_SCRIPT, arguments);
  if (started.exitStatus != 0) {
    throw std::runtime_error("the private keychain did not start: " + started.err);
  }
  std::istringstream lines(started.out);
  for (std::string line; std::getline(lines, line);) {
    // Split at the first "=", because a bus address holds one of its own: in
    // "DBUS_SESSION_BUS_ADDRESS=unix:path=/tmp/bus" the value is "unix:path=/tmp/bus". Lines
    // without one are skipped.
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    if (name == kBusVariable) busAddress_ = line.substr(equals + 1);
    if (name == "PRIVATE_KEYCHAIN_DIR") folder_ = line.substr(equals + 1);
  }
  if (busAddress_.empty() || folder_.empty()) {
    throw std::runtime_error("the private keychain printed no variables: " + started.out);
  }
  // Read before setenv overwrites it. A variable that was not set leaves the saved value empty,
  // which the destructor tells apart from one set to an empty string.
  if (const char* previous = std::getenv(kBusVariable)) previousBusAddress_ = previous;
  ::setenv(kBusVariable, busAddress_.c_str(), 1);
  // The runtime folder of the keychain's session too, where the keychain tool keeps its lock:
  // nothing is left outside the keychain's folder.
  if (const char* previous = std::getenv(kRuntimeVariable)) previousRuntimeFolder_ = previous;
  ::setenv(kRuntimeVariable, (folder_ + "/runtime").c_str(), 1);
}

PrivateKeychain::~PrivateKeychain() {
  // Comes first, while the environment still points at this keychain.
  runProgram(PRIVATE_KEYCHAIN_SCRIPT, {"stop", folder_});
  for (const auto& [name, previous] : {std::pair{kBusVariable, &previousBusAddress_},
                                       {kRuntimeVariable, &previousRuntimeFolder_}}) {
    if (*previous) {
      ::setenv(name, (*previous)->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
}

void PrivateKeychain::lockDefaultCollection() const {
  const std::string collection = trimmed(askSecretService(
      {"/org/freedesktop/secrets", "org.freedesktop.Secret.Service.ReadAlias", "string:default"}));
  const std::string reply =
      askSecretService({"/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                        "array:objpath:" + collection});
  // Some keychains lock only once the prompt they answer with is carried out; it asks nothing.
  const auto prompt = reply.find("/org/freedesktop/secrets/prompt/");
  // When no prompt is needed, the reply has no path of this form.
  if (prompt != std::string::npos) {
    // If the path runs to the end of the reply, `end` is npos and substr takes all that is left.
    const auto end = reply.find_first_of(" \n", prompt);
    askSecretService(
        {reply.substr(prompt, end - prompt), "org.freedesktop.Secret.Prompt.Prompt", "string:"});
  }
  // Carried out in the background by some: waited for, five seconds at most.
  for (int tries = 0; tries < 100; ++tries) {
    const std::string locked =
        askSecretService({collection, "org.freedesktop.DBus.Properties.Get",
                          "string:org.freedesktop.Secret.Collection", "string:Locked"});
    // The reply wraps the value in its variant type, so the word is looked for anywhere in it.
    if (locked.find("true") != std::string::npos) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  throw std::runtime_error("the keychain's default collection stays unlocked");
}

void PrivateKeychain::forgetDefaultCollection() const {
  const std::string collection = trimmed(askSecretService(
      {"/org/freedesktop/secrets", "org.freedesktop.Secret.Service.ReadAlias", "string:default"}));
  const std::string reply =
      askSecretService({collection, "org.freedesktop.Secret.Collection.Delete"});
  // A prompt means that the collection is not deleted yet.
  if (reply.find("/org/freedesktop/secrets/prompt/") != std::string::npos) {
    throw std::runtime_error("the keychain asks before it deletes a collection");
  }
  const std::string alias = trimmed(askSecretService(
      {"/org/freedesktop/secrets", "org.freedesktop.Secret.Service.ReadAlias", "string:default"}));
  // "/" is the path the Secret Service gives when an alias names no collection; asking again
  // proves that the deletion took hold.
  if (alias != "/") throw std::runtime_error("the keychain keeps a default collection");
}

// Returns the file byte for byte, a closing line break included, or an empty string when it cannot
// be opened.
std::string PrivateKeychain::unlockPassword() const {
  std::ifstream file(folder_ + "/unlock-password", std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void PrivateKeychain::killKeychain() const {
  std::ifstream pidFile(folder_ + "/keyring.pid");
  pid_t pid = 0;
  // Zero and negative numbers are refused because kill takes them for groups of processes, zero
  // for the test's own. The signal is only sent here; the end of the program is not waited for.
  if (!(pidFile >> pid) || pid <= 0 || ::kill(pid, SIGKILL) != 0) {
    throw std::runtime_error("the keychain's program cannot be killed");
  }
}

bool PrivateKeychain::stillRuns() const {
  std::ifstream pidFile(folder_ + "/keyring.pid");
  std::string pid;
  if (!(pidFile >> pid)) return false;
  // The third field of a process's stat is its state; a zombie has ended.
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  // Without a stat file the process has ended and been collected.
  if (!std::getline(stat, line)) return false;
  // The program's name stands in parentheses and may hold some itself, so the last one counts. In
  // "812 (a) b) Z 1" it is at 9, and the state two further on, at 11, is Z: ended.
  const auto afterName = line.rfind(')');
  return afterName != std::string::npos && line.size() > afterName + 2 &&
         line[afterName + 2] != 'Z';
}

// Gives what has been logged so far, or an empty string when there is no log.
std::string PrivateKeychain::keyringLog() const {
  std::ifstream log(folder_ + "/keyring.log", std::ios::binary);
  return {std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
}

}  // namespace testing_support
