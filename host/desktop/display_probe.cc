#include "host/desktop/display_probe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace host::desktop {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool x11Reachable() {
  if (environment("DISPLAY").empty()) return false;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reached;
}

// What a Wayland client does first: connect to the compositor's socket.
bool waylandReachable() {
  const auto name = environment("WAYLAND_DISPLAY");
  if (name.empty()) return false;
  std::string path = name;
  if (name.front() != '/') {
    const auto runtimeDir = environment("XDG_RUNTIME_DIR");
    if (runtimeDir.empty()) return false;
    path = runtimeDir + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool reached =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return reached;
}

// Qt's platform plugins sit where Qt was built to look for them (QT_PLATFORM_PLUGINS_DIR, from
// the build); asking Qt itself would load its libraries into every run of the host.
bool qtHasWaylandPlugin() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(QT_PLATFORM_PLUGINS_DIR, error)) {
    const auto name = entry.path().filename().string();
    if (name.starts_with("libqwayland") && name.ends_with(".so")) return true;
  }
  return false;
}

// "xcb", "wayland-egl", "offscreen": the first platform a QT_QPA_PLATFORM value names.
std::string firstPlatformNamed(const std::string& value) {
  return value.substr(0, value.find_first_of(":;"));
}

}  // namespace

std::optional<DisplayChoice> reachableDisplay() {
  const auto chosen = firstPlatformNamed(environment("QT_QPA_PLATFORM"));
  if (!chosen.empty()) {
    if (chosen == "xcb") return x11Reachable() ? std::optional(DisplayChoice{}) : std::nullopt;
    if (chosen.starts_with("wayland")) {
      return waylandReachable() ? std::optional(DisplayChoice{}) : std::nullopt;
    }
    return DisplayChoice{};  // a platform of the user's choice that needs no display server
  }
  const bool x11 = x11Reachable();
  if (waylandReachable() && qtHasWaylandPlugin() &&
      (environment("XDG_SESSION_TYPE") == "wayland" || !x11)) {
    return DisplayChoice{"wayland"};
  }
  if (x11) return DisplayChoice{"xcb"};
  return std::nullopt;
}

}  // namespace host::desktop
