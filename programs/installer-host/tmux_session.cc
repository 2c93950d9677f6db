#include "programs/installer-host/tmux_session.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "testing/child_process.h"

namespace testing_support {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTmux = "/usr/bin/tmux";
// The toolkit takes the keys it reads together as one burst, handled before any focus change
// takes effect; keys of their own are sent after the program has read the one before, and a
// moment more for it to act on it.
constexpr auto kKeyPause = 50ms;
// A lone Escape is told from the start of a longer sequence (Alt-x is Escape then x) only once
// the toolkit's own wait for more has passed.
constexpr auto kEscapePause = 500ms;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// Waits until `pid` has ended: gone, or a zombie its parent has yet to reap. The program is no
// child of the test, so /proc is the only way to tell.
void waitForEnd(pid_t pid, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  const auto stat = "/proc/" + std::to_string(pid) + "/stat";
  while (std::chrono::steady_clock::now() < deadline) {
    const auto text = readFile(stat);
    // The state follows the command name, which is in parentheses and may hold any character.
    const auto nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos || text.compare(nameEnd, 3, ") Z") == 0) return;
    std::this_thread::sleep_for(10ms);
  }
}

}  // namespace

TmuxSession::TmuxSession(const std::vector<std::string>& command, const Options& options) {
  char pattern[] = "/tmp/tmux_session.XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  // The server's socket lives in the session's folder and goes with it.
  socket_ = (folder_ / "tmux.socket").string();

  // "$0" and "$@" are the program and its arguments: nothing is parsed by the shell twice.
  const std::string script =
      "cd '" + folder_.string() +
      "' && stty -g > before && echo $$ > shell.pid; \"$0\" \"$@\"; "
      "echo $? > status.part; mv status.part status; stty -g > after.part; mv after.part after; "
      "exec sleep 60";
  std::vector<std::string> argv = {kTmux, "-u", "-S", socket_, "-f", "/dev/null"};
  const std::vector<std::string> window = {"new-session", "-d",
                                           "-x",          std::to_string(options.width),
                                           "-y",          std::to_string(options.height)};
  argv.insert(argv.end(), window.begin(), window.end());
  for (const auto& entry : options.environment) argv.insert(argv.end(), {"-e", entry});
  argv.insert(argv.end(), {"/bin/sh", "-c", script});
  argv.insert(argv.end(), command.begin(), command.end());
  ChildProcess start(argv);
  start.closeInput();
  if (start.exitCode(60s) != 0) {
    throw std::runtime_error("tmux did not start: " + start.errorOutput());
  }
  const auto device = paneFormat("#{pane_tty}");
  terminal_ = open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (terminal_ < 0) throw std::runtime_error("cannot open the pane's terminal " + device);
}

TmuxSession::~TmuxSession() {
  const auto program = programPid();
  close(terminal_);
  run({"kill-server"});
  if (program) waitForEnd(*program, 10s);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::string> TmuxSession::run(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {kTmux, "-u", "-S", socket_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ChildProcess tmux(argv);
  tmux.closeInput();
  std::vector<std::string> lines;
  while (auto line = tmux.readLine(10s)) lines.push_back(std::move(*line));
  tmux.exitCode();
  return lines;
}

void TmuxSession::send(const std::vector<std::string>& sendKeysArguments) {
  std::vector<std::string> arguments = {"send-keys", "-t", "0"};
  arguments.insert(arguments.end(), sendKeysArguments.begin(), sendKeysArguments.end());
  run(arguments);
  waitUntilRead();
  std::this_thread::sleep_for(kKeyPause);
}

bool TmuxSession::waitUntilRead(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  int waiting = 0;
  while (ioctl(terminal_, FIONREAD, &waiting) == 0 && waiting > 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

void TmuxSession::press(const std::vector<std::string>& keys) {
  for (const auto& key : keys) {
    send({key});
    if (key == "Escape") std::this_thread::sleep_for(kEscapePause);
  }
}

void TmuxSession::pressTogether(const std::vector<std::string>& keys) { send(keys); }

void TmuxSession::typeAhead(const std::string& text) { run({"send-keys", "-t", "0", "-l", text}); }

void TmuxSession::type(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    // One UTF-8 character at a time: its lead byte and its continuation bytes.
    std::size_t end = start + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    send({"-l", text.substr(start, end - start)});
    start = end;
  }
}

std::string TmuxSession::mouseClick(int column, int row) {
  const auto at = std::to_string(column) + ";" + std::to_string(row);
  return "\x1b[<0;" + at + "M" + "\x1b[<0;" + at + "m";
}

void TmuxSession::click(int column, int row) {
  const auto at = std::to_string(column) + ";" + std::to_string(row);
  send({"-l", "\x1b[<0;" + at + "M"});
  send({"-l", "\x1b[<0;" + at + "m"});
}

std::optional<TmuxSession::Cell> TmuxSession::locate(const std::string& text) {
  const auto lines = run({"capture-pane", "-p", "-t", "0"});
  for (std::size_t row = lines.size(); row-- > 0;) {
    const auto at = lines[row].find(text);
    if (at == std::string::npos) continue;
    int column = 1;  // one per character: what the window draws is one column wide each
    for (std::size_t i = 0; i < at; ++i) {
      if ((static_cast<unsigned char>(lines[row][i]) & 0xC0) != 0x80) ++column;
    }
    return Cell{column, int(row) + 1};
  }
  return std::nullopt;
}

std::string TmuxSession::screen() { return joined(run({"capture-pane", "-p", "-t", "0"})); }

std::string TmuxSession::styledScreen() {
  return joined(run({"capture-pane", "-p", "-e", "-t", "0"}));
}

bool TmuxSession::waitFor(const std::string& text, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (screen().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

bool TmuxSession::waitForAbsence(const std::string& text, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (screen().find(text) != std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

void TmuxSession::resize(int width, int height) {
  run({"resize-window", "-t", "0", "-x", std::to_string(width), "-y", std::to_string(height)});
}

std::string TmuxSession::paneFormat(const std::string& format) {
  const auto lines = run({"display-message", "-p", "-t", "0", format});
  return lines.empty() ? std::string() : lines.front();
}

std::optional<pid_t> TmuxSession::programPid() {
  const auto shell = trimmed(readFile(folder_ / "shell.pid"));
  if (shell.empty()) return std::nullopt;
  const auto children = trimmed(readFile("/proc/" + shell + "/task/" + shell + "/children"));
  if (children.empty()) return std::nullopt;
  return static_cast<pid_t>(std::stol(children));
}

std::optional<std::string> TmuxSession::exitStatus(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!std::filesystem::exists(folder_ / "status")) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(50ms);
  }
  return trimmed(readFile(folder_ / "status"));
}

std::string TmuxSession::settingsBefore() { return trimmed(readFile(folder_ / "before")); }

std::string TmuxSession::settingsAfter() {
  // Written right after the status; a moment may pass between the two.
  for (int i = 0; i < 100 && !std::filesystem::exists(folder_ / "after"); ++i) {
    std::this_thread::sleep_for(20ms);
  }
  return trimmed(readFile(folder_ / "after"));
}

}  // namespace testing_support
