/*
 * Decides on which display a window can open, without loading Qt. A display is usable when its
 * server accepts a connection and the plugin folder holds a matching Qt plugin. reachableDisplay
 * first follows QT_QPA_PLATFORM and otherwise weighs Wayland against X11. On refusal it returns
 * nothing and, if the caller gave a string, writes the reason there.
 */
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

// Treats an unset variable and an empty one alike.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool x11Reachable() {
  if (environment("DISPLAY").empty()) return false;
  // xcb_connect returns an object even when it fails, so the error has to be asked for, and the
  // object is released either way. The null name makes it read DISPLAY.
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
  // An absolute name is the socket's path itself; another is looked up in the runtime directory,
  // so wayland-0 with /run/user/1000 gives /run/user/1000/wayland-0.
  if (name.front() != '/') {
    const auto runtimeDir = environment("XDG_RUNTIME_DIR");
    if (runtimeDir.empty()) return false;
    path = runtimeDir + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating NUL must fit too, so a path of exactly the field's size is refused: with
  // Linux's 108 bytes, 107 characters are the longest.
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
bool qtHasPlugin(const std::filesystem::path& folder, std::string_view prefix) {
  // With an error code, a folder that is missing or unreadable yields no entries instead of an
  // exception, and so counts as having no plugin.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const auto name = entry.path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(".so")) return true;
  }
  return false;
}

// A prefix, because Wayland support may come as several files, such as libqwayland-egl.so and
// libqwayland-generic.so.
constexpr std::string_view kWaylandPlugin = "libqwayland";
constexpr std::string_view kX11Plugin = "libqxcb";

std::string noPlugin(const char* display, const std::string& name, const char* package) {
  return "the display " + std::string(display) + "=" + name +
         " answers, but no Qt platform plugin here can use it (the package " + package +
         " brings it)";
}

// "xcb", "wayland-egl", "offscreen": the first platform a QT_QPA_PLATFORM value names.
std::string firstPlatformNamed(const std::string& value) {
  // "wayland;xcb" gives "wayland"; without a separator the search returns npos and the whole value
  // is taken.
  return value.substr(0, value.find_first_of(":;"));
}

}  // namespace

std::optional<DisplayChoice> reachableDisplay(std::string* why) {
  return reachableDisplay(QT_PLATFORM_PLUGINS_DIR, why);
}

std::optional<DisplayChoice> reachableDisplay(const std::filesystem::path& platformPlugins,
                                              std::string* why) {
  std::string reason = "no display can be reached (DISPLAY or WAYLAND_DISPLAY)";
  // Holds reason by reference, so it reports the text as it stands when called, including a more
  // exact one assigned further down.
  const auto refuse = [&why, &reason]() -> std::optional<DisplayChoice> {
    if (why != nullptr) *why = reason;
    return std::nullopt;
  };
  const bool waylandPlugin = qtHasPlugin(platformPlugins, kWaylandPlugin);
  const bool x11Plugin = qtHasPlugin(platformPlugins, kX11Plugin);
  const auto chosen = firstPlatformNamed(environment("QT_QPA_PLATFORM"));
  // A platform named by the user is binding: if it cannot be used the answer is a refusal, even
  // when another display would work. The choice returned names no platform, as the variable
  // already does.
  if (!chosen.empty()) {
    if (chosen == "xcb") {
      if (!x11Reachable()) return refuse();
      if (x11Plugin) return DisplayChoice{};
      reason = noPlugin("DISPLAY", environment("DISPLAY"), "qt6-qpa-plugins");
      return refuse();
    }
    if (chosen.starts_with("wayland")) {
      if (!waylandReachable()) return refuse();
      if (waylandPlugin) return DisplayChoice{};
      reason = noPlugin("WAYLAND_DISPLAY", environment("WAYLAND_DISPLAY"), "qt6-wayland");
      return refuse();
    }
    return DisplayChoice{};  // a platform of the user's choice that needs no display server
  }
  const bool x11 = x11Reachable();
  const bool wayland = waylandReachable();
  // When both servers answer, Wayland is taken only in a session that calls itself wayland. With
  // XDG_SESSION_TYPE set to "x11" and both plugins present, the result is xcb. If only Wayland
  // answers, the session type does not matter.
  if (wayland && waylandPlugin && (environment("XDG_SESSION_TYPE") == "wayland" || !x11)) {
    return DisplayChoice{"wayland"};
  }
  if (x11 && x11Plugin) return DisplayChoice{"xcb"};
  if (wayland) {
    reason = noPlugin("WAYLAND_DISPLAY", environment("WAYLAND_DISPLAY"), "qt6-wayland");
  } else if (x11) {
    reason = noPlugin("DISPLAY", environment("DISPLAY"), "qt6-qpa-plugins");
  }
  return refuse();
}

}  // namespace host::desktop
