// What installer-host hands a window module besides the bundle (host/desktop/desktop_module.h,
// host/terminal/terminal_module.h): where the administrator's log goes, whom to tell once the
// window is shown to a person, and where the per-user log is for the summary to say.
//
// The modules are loaded with dlopen and have copies of their own of this library, so the hand
// over is a plain C structure of function pointers; each side turns it into WindowRunHooks.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

extern "C" {
struct InstallerHostWindowRun {
  void* context;
  void (*log)(void* context, const char* line, std::size_t length);
  void (*shown)(void* context);
  // The per-user log's path, empty when there is none.
  const char* userLogPath;
};
}

namespace host {

struct WindowRunHooks {
  std::function<void(std::string_view)> log;
  std::function<void()> shown;
  std::string userLogPath;
};

// The module's side: hooks that call through `run`, valid while it is.
WindowRunHooks hooksOf(const InstallerHostWindowRun& run);

// The host program's side: a structure that calls `hooks`, valid while they are.
InstallerHostWindowRun windowRunOf(WindowRunHooks& hooks);

}  // namespace host
