/*
 * Carries the window's callbacks through a plain C structure and back. An unset callback crosses
 * as a null pointer and arrives as an empty function, so presence can be tested on both sides.
 */
#include "host/app/window_run.h"

namespace host {

WindowRunHooks hooksOf(const InstallerHostWindowRun& run) {
  WindowRunHooks hooks;
  if (run.log != nullptr) {
    hooks.log = [run](std::string_view line) { run.log(run.context, line.data(), line.size()); };
  }
  if (run.shown != nullptr) hooks.shown = [run] { run.shown(run.context); };
  if (run.userLogPath != nullptr) hooks.userLogPath = run.userLogPath;
  return hooks;
}

InstallerHostWindowRun windowRunOf(WindowRunHooks& hooks) {
  // Both pointers lead into `hooks`, so it must neither move nor have its path changed meanwhile.
  InstallerHostWindowRun run{&hooks, nullptr, nullptr, hooks.userLogPath.c_str()};
  if (hooks.log) {
    run.log = [](void* context, const char* line, std::size_t length) {
      static_cast<const WindowRunHooks*>(context)->log(std::string_view(line, length));
    };
  }
  if (hooks.shown) {
    run.shown = [](void* context) { static_cast<const WindowRunHooks*>(context)->shown(); };
  }
  return run;
}

}  // namespace host
