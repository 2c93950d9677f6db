// installer-host: the installer that shows the BRELM pane among its steps.

#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "build_settings/build_settings.h"
#include "host/app/administrator_log.h"
#include "host/app/installer.h"
#include "host/app/key_table.h"
#include "host/app/plugin_loader.h"
#include "host/app/script_session.h"
#include "host/app/single_installer.h"
#include "host/app/summary_text.h"
#include "host/app/translation.h"
#include "host/app/waiting_input_buffer.h"
#include "host/desktop/display_probe.h"
#include "product_version/product_version.h"
#include "programs/installer-host/desktop_window_loader.h"
#include "programs/installer-host/terminal_window_loader.h"
#include "programs/installer-host/version_text.h"

namespace {

constexpr std::string_view kUsage =
    R"(Usage: installer-host [--plugin BUNDLE] [--log FILE] [--desktop | --terminal | --script]
       installer-host [--plugin BUNDLE] --check-service
       installer-host --help | --version

Runs the installer: an introduction, the BRELM account pane, and a summary. With no option it
opens the installer's graphical window when a display can be reached (WAYLAND_DISPLAY or
DISPLAY names one that answers), and its window in this terminal otherwise. The keys of both
windows are listed below.

Options:
  --desktop         open the graphical window; without a display, say so and exit 1
  --terminal        open the window in this terminal, even when a display can be reached
  --script          automation mode: read one JSON event per line on standard input and
                    answer each with one JSON line on standard output (see
                    man installer-host)
  --plugin BUNDLE   load the pane from this bundle folder instead of the installed one
  --log FILE        append the administrator's log to FILE (created with mode 0600; '-' is
                    standard error): one line per step, each after its time stamp (UTC), such
                    as the exchange with the service (address, TLS version and cipher, the
                    server's certificate, HTTP status, reply size, redirects, time taken, or
                    why it failed), the verdict's kind and the help page's opening; never the
                    password. A FILE that cannot be opened is an error (exit status 2)
  --check-service   connect to the pane's service endpoint with the rules of its exchange,
                    without sending a login, a password or any request, and print the
                    address reached, the TLS version and cipher, each certificate's subject,
                    issuer, names and expiry (a warning under 30 days) and each step's time;
                    exit 0 when the endpoint answered and is trusted, 1 otherwise
  --help            show this help and exit
  --version         show the version and the host of the built-in service endpoint, and exit

Exit status, the same in every mode:
  0  the account was verified and its login stored in the keychain (the installer closed from
     its summary: Close, Ctrl-Q or Esc there)
  1  the installer was quit before its summary, or cannot start
  2  a wrong argument, a log file that cannot be opened, or no terminal
  3  the account was verified but its login was not stored in the keychain (the summary says
     why)
The automation mode exits 0 at the end of its input or on "quit" when nothing failed, and 3 when
the keychain write of the last grant did not store. --check-service exits 0 when the endpoint
answered and is trusted, 1 otherwise.

Keys:
)";

struct Options {
  bool script = false;
  bool desktop = false;
  bool terminal = false;
  bool checkService = false;
  std::optional<std::filesystem::path> plugin;
  std::optional<std::string> log;
};

// A file installed with this program, found beside it rather than from the working directory.
std::filesystem::path besideThisProgram(const std::filesystem::path& relative) {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  const auto base = error ? std::filesystem::path(".") : self.parent_path();
  return (base / relative).lexically_normal();
}

int usageError(const std::string& message) {
  std::cerr << "installer-host: " << message << '\n'
            << host::translated("Try 'installer-host --help'.") << '\n';
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The password passes through this process's memory: no core dump may write it to disk, and
  // no other process of the user may read it through /proc or a debugger.
  if (::prctl(PR_SET_DUMPABLE, 0) != 0) {
    std::cerr << "installer-host: " << host::translated("cannot keep this process's memory private")
              << '\n';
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
    } else if (arg == "--check-service") {
      options.checkService = true;
    } else if (arg == "--plugin") {
      if (i + 1 >= argc) return usageError(host::translated("--plugin needs a bundle folder"));
      options.plugin = argv[++i];
    } else if (arg == "--log") {
      if (i + 1 >= argc)
        return usageError(host::translated("--log needs a file ('-' for standard error)"));
      options.log = argv[++i];
    } else {
      return usageError(host::filledIn(host::translated("unknown argument '{1}'"), {arg}));
    }
  }
  if (int(options.script) + int(options.desktop) + int(options.terminal) > 1) {
    return usageError(host::translated("--desktop, --terminal and --script exclude each other"));
  }
  if (options.checkService && (options.script || options.desktop || options.terminal)) {
    return usageError(host::translated(
        "--check-service runs no installer: it takes no --desktop, --terminal or --script"));
  }
  if (options.checkService && options.log) {
    return usageError(host::translated(
        "--check-service prints its report on standard output: it takes no --log"));
  }
  const auto bundle = options.plugin.value_or(besideThisProgram(INSTALLER_HOST_DEFAULT_PLUGIN));
  if (options.checkService) {
    try {
      return host::checkPluginService(bundle);
    } catch (const std::exception& error) {
      std::cerr << "installer-host: " << error.what() << '\n';
      return 1;
    }
  }
  // Opened before any window, so that a path that cannot be written is said at once.
  std::optional<host::AdministratorLog> log;
  if (options.log) {
    try {
      log.emplace(host::AdministratorLog::open(*options.log));
    } catch (const host::LogOpenError& error) {
      std::cerr << "installer-host: " << error.what() << '\n';
      return 2;
    }
    log->write("installer-host " + std::string(product_version::version) +
               " starts with the pane " + bundle.string());
  }
  const auto logged = [&log](int status) {
    if (log) log->write("installer-host ends with exit status " + std::to_string(status));
    return status;
  };
  // Held until the installer ends, the summary's keychain write included.
  const host::SingleInstaller single(std::getenv("XDG_RUNTIME_DIR"),
                                     std::getenv("DBUS_SESSION_BUS_ADDRESS"));
  if (!single.isTheOnlyOne()) {
    std::cerr << "installer-host: " << host::anotherInstallerRunsText() << '\n';
    if (log) log->write("another installer runs in this session");
    return logged(1);
  }
  if (!options.script && !options.terminal) {
    std::string unreachable;
    if (const auto display = host::desktop::reachableDisplay(&unreachable)) {
      std::string why;
      if (log) log->write("the graphical window opens");
      if (const auto status = installer_host::runDesktopWindow(
              besideThisProgram(INSTALLER_HOST_DESKTOP_MODULE), bundle, *display,
              log ? log->descriptor() : -1, why)) {
        return logged(*status);
      }
      std::cerr << "installer-host: "
                << host::filledIn(host::translated("the graphical window cannot be loaded: {1}"),
                                  {why})
                << '\n';
      if (options.desktop) return logged(1);
    } else if (options.desktop) {
      std::cerr << "installer-host: " << unreachable << " for the graphical window\n";
      return logged(1);
    }
  }
  if (!options.script) {
    std::string why;
    if (log) log->write("the window in the terminal opens");
    if (const auto status =
            installer_host::runTerminalWindow(besideThisProgram(INSTALLER_HOST_TERMINAL_MODULE),
                                              bundle, log ? log->descriptor() : -1, why)) {
      return logged(*status);
    }
    std::cerr << "installer-host: the window in the terminal cannot be loaded: " << why << '\n';
    return logged(1);
  }

  {
    // The session waits for its next line in short polls, so that the pane takes in a keychain
    // run that ends while the input is silent.
    host::WaitingInputBuffer standardInput(STDIN_FILENO);
    std::istream input(&standardInput);
    host::ScriptSession session(input, std::cout);
    // Ended before the last line of the log: the pane waits for its keychain runs as it goes.
    host::Installer installer(session, session);
    if (log) {
      log->write("the automation mode starts");
      installer.setLog(log->sink());
    }
    try {
      installer.loadPane(bundle);
    } catch (const std::exception& error) {
      std::cerr << "installer-host: " << error.what() << '\n';
      return logged(1);
    }
    standardInput.setWhileWaiting([&installer] { installer.hostIsIdle(); });
    session.run(installer);
    standardInput.setWhileWaiting({});
    installer.unloadPane();  // waits for the last keychain run, bounded
    return logged(host::exitStatusFromSummary(installer.credentialWrite()));
  }
}
