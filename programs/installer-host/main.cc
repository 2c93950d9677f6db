// installer-host: the installer that shows the BRELM pane among its steps.

#include <sys/prctl.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "build_settings/build_settings.h"
#include "host/app/installer.h"
#include "host/app/key_table.h"
#include "host/app/script_session.h"
#include "host/app/summary_text.h"
#include "host/app/waiting_input_buffer.h"
#include "host/desktop/display_probe.h"
#include "product_version/product_version.h"
#include "programs/installer-host/desktop_window_loader.h"
#include "programs/installer-host/terminal_window_loader.h"
#include "programs/installer-host/version_text.h"

namespace {

constexpr std::string_view kUsage =
    R"(Usage: installer-host [--plugin BUNDLE] [--desktop | --terminal | --script]
       installer-host --help | --version

Runs the installer: an introduction, the BRELM account pane, and a summary. With no option it
opens the installer's graphical window when a display can be reached (WAYLAND_DISPLAY or
DISPLAY names one that answers), and its window in this terminal otherwise. The keys of both
windows are listed below.

Options:
  --desktop         open the graphical window; without a display, say so and exit 1
  --terminal        open the window in this terminal, even when a display can be reached
  --script          automation mode: read one JSON event per line on standard input and
                    answer each with one JSON line on standard output (see the README)
  --plugin BUNDLE   load the pane from this bundle folder instead of the installed one
  --help            show this help and exit
  --version         show the version and the host of the built-in service endpoint, and exit

Exit status, the same in every mode:
  0  the account was verified and its login stored in the keychain (the installer closed from
     its summary: Close, Ctrl-Q or Esc there)
  1  the installer was quit before its summary, or cannot start
  2  a wrong argument, or no terminal
  3  the account was verified but its login was not stored in the keychain (the summary says
     why)
The automation mode exits 0 at the end of its input or on "quit" when nothing failed, and 3 when
the keychain write of the last grant did not store.

Keys:
)";

struct Options {
  bool script = false;
  bool desktop = false;
  bool terminal = false;
  std::optional<std::filesystem::path> plugin;
};

// A file installed with this program, found beside it rather than from the working directory.
std::filesystem::path besideThisProgram(const std::filesystem::path& relative) {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  const auto base = error ? std::filesystem::path(".") : self.parent_path();
  return (base / relative).lexically_normal();
}

int usageError(const std::string& message) {
  std::cerr << "installer-host: " << message << "\nTry 'installer-host --help'.\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The password passes through this process's memory: no core dump may write it to disk, and
  // no other process of the user may read it through /proc or a debugger.
  if (::prctl(PR_SET_DUMPABLE, 0) != 0) {
    std::cerr << "installer-host: cannot keep this process's memory private\n";
    return 1;
  }
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage << host::keyTableText();
      return 0;
    }
    if (arg == "--version") {
      std::cout << installer_host::versionText(product_version::version,
                                               build_settings::authEndpointUrl);
      return 0;
    }
    if (arg == "--script") {
      options.script = true;
    } else if (arg == "--desktop") {
      options.desktop = true;
    } else if (arg == "--terminal") {
      options.terminal = true;
    } else if (arg == "--plugin") {
      if (i + 1 >= argc) return usageError("--plugin needs a bundle folder");
      options.plugin = argv[++i];
    } else {
      return usageError("unknown argument '" + std::string(arg) + "'");
    }
  }
  if (int(options.script) + int(options.desktop) + int(options.terminal) > 1) {
    return usageError("--desktop, --terminal and --script exclude each other");
  }
  const auto bundle = options.plugin.value_or(besideThisProgram(INSTALLER_HOST_DEFAULT_PLUGIN));
  if (!options.script && !options.terminal) {
    std::string unreachable;
    if (const auto display = host::desktop::reachableDisplay(&unreachable)) {
      std::string why;
      if (const auto status = installer_host::runDesktopWindow(
              besideThisProgram(INSTALLER_HOST_DESKTOP_MODULE), bundle, *display, why)) {
        return *status;
      }
      std::cerr << "installer-host: the graphical window cannot be loaded: " << why << '\n';
      if (options.desktop) return 1;
    } else if (options.desktop) {
      std::cerr << "installer-host: " << unreachable << " for the graphical window\n";
      return 1;
    }
  }
  if (!options.script) {
    std::string why;
    if (const auto status = installer_host::runTerminalWindow(
            besideThisProgram(INSTALLER_HOST_TERMINAL_MODULE), bundle, why)) {
      return *status;
    }
    std::cerr << "installer-host: the window in the terminal cannot be loaded: " << why << '\n';
    return 1;
  }

  // The session waits for its next line in short polls, so that the pane takes in a keychain
  // run that ends while the input is silent.
  host::WaitingInputBuffer standardInput(STDIN_FILENO);
  std::istream input(&standardInput);
  host::ScriptSession session(input, std::cout);
  host::Installer installer(session, session);
  try {
    installer.loadPane(bundle);
  } catch (const std::exception& error) {
    std::cerr << "installer-host: " << error.what() << '\n';
    return 1;
  }
  standardInput.setWhileWaiting([&installer] { installer.hostIsIdle(); });
  session.run(installer);
  standardInput.setWhileWaiting({});
  installer.unloadPane();  // waits for the last keychain run, bounded
  return host::exitStatusFromSummary(installer.credentialWrite());
}
