// The installed installer-host on a real X server (Xvfb), from the start of its process to its
// window mapped and to its first frame drawn, against a minimal Qt Widgets window of the same kind
// (bench/qt_floor_window.cc) on the same server. Unlike window_startup_bench, this is the
// program as installed: the host that loads the window's module, Qt's xcb platform, the fonts and
// the icons a desktop has. Both are watched from outside, as a window system sees them: the
// window's map on the root window, and the first drawing in it (the X Damage extension). The
// host's peak memory is taken after it has been idle for a while, so that the transport it
// prepares then is counted.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/child_run.h"
#include "bench/private_state_home.h"
#include "bench/summary.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kStarts = 30;
// How long a run may take to show its frame before it counts as failed.
constexpr auto kRunBound = 15s;
// Long enough for the window's idle turns (every 200 ms) to have prepared the transport.
constexpr auto kIdleAfterFrame = 600ms;

struct XServer {
  pid_t pid = -1;
  std::string display;
};

// Xvfb on the first free display number, which it writes once it is ready.
std::optional<XServer> startXvfb() {
  int ready[2];
  if (::pipe(ready) != 0) return std::nullopt;
  const std::string fd = std::to_string(ready[1]);
  std::vector<std::string> args = {"Xvfb", "-displayfd",   fd,        "-nolisten", "tcp", "-screen",
                                   "0",    "1280x1024x24", "-noreset"};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ready[1]);
  std::string number;
  char c = 0;
  pollfd wait{ready[0], POLLIN, 0};
  while (spawned == 0 && ::poll(&wait, 1, 10000) == 1 && ::read(ready[0], &c, 1) == 1 && c != '\n')
    number += c;
  ::close(ready[0]);
  if (spawned != 0 || number.empty()) {
    if (spawned == 0) ::kill(pid, SIGKILL), ::waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
  return XServer{pid, ":" + number};
}

struct WindowRun {
  double secondsToMap = 0;
  double secondsToFrame = 0;
  double peakMebibytes = 0;
  bool ok = false;
};

// The watcher: one connection that hears of every top-level window and of the first drawing in
// each.
class Watcher {
 public:
  explicit Watcher(const std::string& display)
      : connection_(xcb_connect(display.c_str(), nullptr)) {
    if (xcb_connection_has_error(connection_) != 0) return;
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
    if (damage == nullptr || damage->present == 0) return;
    damageEvent_ = damage->first_event;
    free(xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1),
                                        nullptr));
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    ready_ = true;
  }
  ~Watcher() { xcb_disconnect(connection_); }

  bool ready() const { return ready_; }

  // Starts the program with DISPLAY set, and times its first window's map and first frame.
  WindowRun run(const std::string& program, const std::string& display, bool idleAfterFrame) {
    WindowRun result;
    std::string displayVariable = "DISPLAY=" + display;
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::string(*e).rfind("DISPLAY=", 0) != 0 &&
          std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0 &&
          std::string(*e).rfind("WAYLAND_DISPLAY=", 0) != 0)
        env.push_back(*e);
    }
    env.push_back(displayVariable.data());
    env.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;

    std::optional<xcb_window_t> mapped;
    std::vector<xcb_damage_damage_t> damages;
    bool framed = false;
    const auto deadline = start + kRunBound;
    while (!framed && Clock::now() < deadline) {
      xcb_generic_event_t* event = xcb_poll_for_event(connection_);
      if (event == nullptr) {
        if (xcb_connection_has_error(connection_) != 0) break;
        pollfd wait{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&wait, 1, 50);
        continue;
      }
      const auto now = Clock::now();
      const uint8_t type = event->response_type & 0x7f;
      if (type == XCB_CREATE_NOTIFY) {
        // Watched from its creation, before anything can be drawn in it.
        const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
        if (created->parent == root_) {
          damages.push_back(xcb_generate_id(connection_));
          xcb_damage_create(connection_, damages.back(), created->window,
                            XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
          xcb_flush(connection_);
        }
      } else if (type == XCB_MAP_NOTIFY && !mapped) {
        const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
        if (map->event == root_ && map->override_redirect == 0) {
          mapped = map->window;
          result.secondsToMap = std::chrono::duration<double>(now - start).count();
        }
      } else if (type == damageEvent_ + XCB_DAMAGE_NOTIFY && mapped) {
        const auto* drawn = reinterpret_cast<xcb_damage_notify_event_t*>(event);
        if (drawn->drawable == *mapped) {
          result.secondsToFrame = std::chrono::duration<double>(now - start).count();
          framed = true;
        }
      }
      free(event);
    }
    if (framed && idleAfterFrame) std::this_thread::sleep_for(kIdleAfterFrame);
    ::kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) == pid) {
      result.peakMebibytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    // The windows are gone, and their damage objects with them; drain what they sent meanwhile.
    xcb_aux_sync();
    result.ok = framed;
    return result;
  }

 private:
  void xcb_aux_sync() {
    free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) free(event);
  }

  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
  uint8_t damageEvent_ = 0;
  bool ready_ = false;
};

std::unique_ptr<Watcher> watcher;
XServer server;

enum class Figure { mapped, frame };

void measure(benchmark::State& state, const char* program, Figure figure, bool idleAfterFrame) {
  double peak = 0;
  for (auto _ : state) {
    const WindowRun run = watcher->run(program, server.display, idleAfterFrame);
    if (!run.ok) {
      state.SkipWithError("the program showed no window with a frame drawn");
      return;
    }
    state.SetIterationTime(figure == Figure::mapped ? run.secondsToMap : run.secondsToFrame);
    peak = std::max(peak, run.peakMebibytes);
  }
  state.counters["peak_MiB"] = peak;
}

void BM_HostWindowMapped(benchmark::State& state) {
  measure(state, INSTALLER_HOST, Figure::mapped, false);
}
void BM_FloorWindowMapped(benchmark::State& state) {
  measure(state, QT_FLOOR_WINDOW, Figure::mapped, false);
}
void BM_HostFirstFrame(benchmark::State& state) {
  measure(state, INSTALLER_HOST, Figure::frame, true);
}
void BM_FloorFirstFrame(benchmark::State& state) {
  measure(state, QT_FLOOR_WINDOW, Figure::frame, false);
}

BENCHMARK(BM_HostWindowMapped)->Apply(bench::asStarts)->Repetitions(kStarts);
BENCHMARK(BM_FloorWindowMapped)->Apply(bench::asStarts)->Repetitions(kStarts);
BENCHMARK(BM_HostFirstFrame)->Apply(bench::asStarts)->Repetitions(kStarts);
BENCHMARK(BM_FloorFirstFrame)->Apply(bench::asStarts)->Repetitions(kStarts);

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  const bench::PrivateStateHome stateHome;
  const auto started = startXvfb();
  if (!started) {
    std::fprintf(stderr, "display_window_bench: Xvfb cannot be started\n");
    return 1;
  }
  server = *started;
  watcher = std::make_unique<Watcher>(server.display);
  int status = 1;
  if (!watcher->ready()) {
    std::fprintf(stderr, "display_window_bench: the X server has no Damage extension\n");
  } else {
    // The floor's peak memory, largest of a few runs, sets the memory goal of this run.
    double floorPeak = 0;
    for (int i = 0; i < 5; ++i)
      floorPeak =
          std::max(floorPeak, watcher->run(QT_FLOOR_WINDOW, server.display, false).peakMebibytes);
    std::printf("Qt floor's peak memory on Xvfb: %.1f MiB; goal for the host: under %.1f MiB\n",
                floorPeak, floorPeak + 15);
    status =
        bench::runBenchmarks(argc, argv,
                             {{"installed host's window mapped on Xvfb against the Qt floor's",
                               "BM_HostWindowMapped", "BM_FloorWindowMapped", 1.3},
                              {"installed host's first frame on Xvfb against the Qt floor's",
                               "BM_HostFirstFrame", "BM_FloorFirstFrame", 1.3}},
                             {{"installed host's peak memory on Xvfb, idle after its first frame",
                               "BM_HostFirstFrame", "max", "peak_MiB", floorPeak + 15, "MiB"}});
  }
  watcher.reset();
  ::kill(server.pid, SIGTERM);
  ::waitpid(server.pid, nullptr, 0);
  return status;
}
