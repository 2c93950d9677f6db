/*
 * Checks which environments let the probe find a display, and what it reports when it finds none.
 * The fixture clears the display variables before a case and restores them after it, so a case
 * sets just the ones it needs and then asks reachableDisplay. For a display that answers, a
 * listening Unix socket in a temporary folder plays the compositor.
 */
#include "host/desktop/display_probe.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace host::desktop {
namespace {

// Each case starts from an environment that names no display.
class DisplayProbeTest : public ::testing::Test {
 protected:
  DisplayProbeTest() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // The value is copied before unsetenv, which may invalidate the pointer getenv gave. A
      // variable that was not set is kept as nullopt, apart from one set to an empty string, so
      // that the destructor can restore either state.
      saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  ~DisplayProbeTest() override {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }

  // saved_ runs parallel to this list: entry i there belongs to name i here.
  static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                           "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE"};
  std::vector<std::optional<std::string>> saved_;
};

// A socket that takes connections as a compositor's does, named as the session's Wayland display
// "wayland-test" in `folder`. Returns the listening descriptor, or -1.
int answeringWaylandDisplay(const std::filesystem::path& folder) {
  const auto path = folder / "wayland-test";
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // One byte less than the array is copied into the zeroed address, so the path stays terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  // Nothing ever accepts: on a listening Unix stream socket a client's connect succeeds once it is
  // queued. A failed socket() ends here too, since bind refuses the descriptor -1.
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener, 4) != 0) {
    close(listener);
    return -1;
  }
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  setenv("WAYLAND_DISPLAY", "wayland-test", 1);
  return listener;
}

TEST_F(DisplayProbeTest, NoDisplayNamedIsNoDisplay) { EXPECT_FALSE(reachableDisplay()); }

TEST_F(DisplayProbeTest, DisplaysNamedButNotAnsweringAreNoDisplay) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("probe-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  setenv("DISPLAY", ":4099", 1);  // no X server there
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  setenv("WAYLAND_DISPLAY", "wayland-test-none", 1);  // no socket there
  EXPECT_FALSE(reachableDisplay());
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  EXPECT_FALSE(reachableDisplay()) << "the platform the user named must answer too";
  setenv("QT_QPA_PLATFORM", "wayland-egl", 1);
  EXPECT_FALSE(reachableDisplay());
  std::filesystem::remove_all(folder);
}

TEST_F(DisplayProbeTest, AWaylandSocketThatAnswersIsUsedOnlyWithQtsWaylandPlugin) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("probe-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const int listener = answeringWaylandDisplay(folder);
  ASSERT_GE(listener, 0);

  setenv("QT_QPA_PLATFORM", "wayland", 1);
  const auto named = reachableDisplay();
  ASSERT_TRUE(named) << "the compositor answers";
  EXPECT_EQ(named->platform, "") << "the user's own choice stands";

  unsetenv("QT_QPA_PLATFORM");
  const auto chosen = reachableDisplay();
  // The expected answer follows the machine the test runs on: "wayland" with the plugin file
  // installed at this path, no choice without it.
  const bool plugin = std::filesystem::exists(
      "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so");
  EXPECT_EQ(chosen.has_value(), plugin);
  if (chosen) {
    EXPECT_EQ(chosen->platform, "wayland");
  }
  close(listener);
  std::filesystem::remove_all(folder);
}

TEST_F(DisplayProbeTest, ADisplayThatAnswersWithNoPluginForItSaysSo) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("probe-plugins-" + std::to_string(getpid()));
  const auto plugins = folder / "platforms";
  std::filesystem::create_directories(plugins);
  const int listener = answeringWaylandDisplay(folder);
  ASSERT_GE(listener, 0);

  // The empty name must come first: it leaves QT_QPA_PLATFORM unset, as the fixture did, and
  // nothing unsets it between the rounds.
  for (const char* named : {"", "wayland"}) {
    SCOPED_TRACE(named);
    if (*named != '\0') setenv("QT_QPA_PLATFORM", named, 1);
    std::string why;
    EXPECT_FALSE(reachableDisplay(plugins, &why)) << "an empty folder of plugins";
    EXPECT_EQ(why,
              "the display WAYLAND_DISPLAY=wayland-test answers, but no Qt platform plugin here "
              "can use it (the package qt6-wayland brings it)");
    // A single zero byte is no loadable library, so this round passes only if the probe is content
    // with the file being there. The temporary stream closes at the end of the statement, before
    // the probe looks.
    std::ofstream(plugins / "libqwayland-generic.so").put('\0');
    why.clear();
    const auto choice = reachableDisplay(plugins, &why);
    EXPECT_TRUE(choice) << why;
    std::filesystem::remove(plugins / "libqwayland-generic.so");
  }
  // The socket still listens, but no variable names it any more, so the message must change from
  // the missing plugin to the missing display.
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("QT_QPA_PLATFORM");
  std::string why;
  EXPECT_FALSE(reachableDisplay(plugins, &why));
  EXPECT_EQ(why, "no display can be reached (DISPLAY or WAYLAND_DISPLAY)");
  close(listener);
  std::filesystem::remove_all(folder);
}

TEST_F(DisplayProbeTest, APlatformWithoutDisplayServerIsTheUsersChoice) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const auto choice = reachableDisplay();
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->platform, "");
}

}  // namespace
}  // namespace host::desktop
