#include "testing/private_keychain.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "testing/program_run.h"

namespace testing_support {
namespace {

constexpr const char* kBusVariable = "DBUS_SESSION_BUS_ADDRESS";

std::string askSecretService(const std::vector<std::string>& call) {
  std::vector<std::string> arguments = {"--session", "--print-reply=literal",
                                        "--dest=org.freedesktop.secrets"};
  arguments.insert(arguments.end(), call.begin(), call.end());
  const auto result = runProgram("dbus-send", arguments);
  if (result.exitStatus != 0) throw std::runtime_error("dbus-send failed: " + result.err);
  return result.out;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \n");
  const auto last = text.find_last_not_of(" \n");
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

}  // namespace

bool PrivateKeychain::available() { return !findOnPath("gnome-keyring-daemon").empty(); }

PrivateKeychain::PrivateKeychain() {
  const auto started = runProgram(PRIVATE_KEYCHAIN_SCRIPT, {"start"});
  if (started.exitStatus != 0) {
    throw std::runtime_error("the private keychain did not start: " + started.err);
  }
  std::istringstream lines(started.out);
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    if (name == kBusVariable) busAddress_ = line.substr(equals + 1);
    if (name == "PRIVATE_KEYCHAIN_DIR") folder_ = line.substr(equals + 1);
  }
  if (busAddress_.empty() || folder_.empty()) {
    throw std::runtime_error("the private keychain printed no variables: " + started.out);
  }
  if (const char* previous = std::getenv(kBusVariable)) previousBusAddress_ = previous;
  ::setenv(kBusVariable, busAddress_.c_str(), 1);
}

PrivateKeychain::~PrivateKeychain() {
  runProgram(PRIVATE_KEYCHAIN_SCRIPT, {"stop", folder_});
  if (previousBusAddress_) {
    ::setenv(kBusVariable, previousBusAddress_->c_str(), 1);
  } else {
    ::unsetenv(kBusVariable);
  }
}

void PrivateKeychain::lockDefaultCollection() const {
  const std::string collection = trimmed(askSecretService(
      {"/org/freedesktop/secrets", "org.freedesktop.Secret.Service.ReadAlias", "string:default"}));
  askSecretService({"/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                    "array:objpath:" + collection});
}

std::string PrivateKeychain::keyringLog() const {
  std::ifstream log(folder_ + "/keyring.log", std::ios::binary);
  return {std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
}

}  // namespace testing_support
