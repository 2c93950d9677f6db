// Whether Caps Lock is on, where the platform tells it: on X11, the Lock modifier the server
// reports for the keyboard now. Nothing elsewhere (Wayland gives a client no such state outside
// its own key events; Qt's offscreen platform has no keyboard).
#pragma once

#include <optional>

namespace host::desktop {

std::optional<bool> capsLockOn();

}  // namespace host::desktop
