// installer-host: the installer that shows the BRELM pane among its steps.

#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "backends/http_curl_module.h"
#include "build_settings/build_settings.h"
#include "host/app/administrator_log.h"
#include "host/app/installer.h"
#include "host/app/key_table.h"
#include "host/app/loaded_printing.h"
#include "host/app/plugin_loader.h"
#include "host/app/script_session.h"
#include "host/app/single_installer.h"
#include "host/app/summary_text.h"
#include "host/app/translation.h"
#include "host/app/waiting_input_buffer.h"
#include "host/app/window_run.h"
#include "host/desktop/display_probe.h"
#include "logging/user_log.h"
#include "product_version/product_version.h"
#include "programs/installer-host/built_in_settings.h"
#include "programs/installer-host/desktop_window_loader.h"
#include "programs/installer-host/first_login_run.h"
#include "programs/installer-host/terminal_window_loader.h"
#include "programs/installer-host/version_text.h"
#include "support/program_folder.h"

namespace {

// Starts the installer in one of its front ends: a graphical window, a window in the terminal, or
// an automation mode on standard input and output. `main` first makes its memory private, then
// reads the arguments into `Options` and refuses combinations that make no sense. Help, version
// and the service check return before any log is opened. The other runs open their logs, make sure
// no other installer runs in the session and, with --first-login, ask whether to show themselves.
// From there one log and one bundle path serve whichever front end runs, and its ending becomes
// the exit status.
constexpr std::string_view kUsage =
    R"(Usage: installer-host [--plugin BUNDLE] [--log FILE] [--desktop | --terminal | --script]
       installer-host [--plugin BUNDLE] [--log FILE] [--desktop | --terminal] --first-login
       installer-host [--plugin BUNDLE] --check-service [--probe] [--json]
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
                    password. FILE must be a regular file of your own: a symbolic link, a
                    FIFO, a device or another user's file is refused, as is a FILE that
                    cannot be opened (exit status 2). Every run also keeps this log in a file
                    of its own (see the end of this help)
  --first-login     as started at a member's login by the package's autostart entry: show the
                    installer only until the member has once closed it from its summary or
                    quit it, and never when the keychain already holds an item labelled
                    "WENDIXPRINTER" (nor when the package was built with --no-autostart);
                    otherwise exit 0 at once. The menu's entry shows it every time
  --check-service   connect to the pane's service endpoint with the rules of its exchange,
                    without sending a login, a password or any request, and print the
                    address reached, the TLS version and cipher, each certificate's subject,
                    issuer, names and expiry (a warning under 30 days; the certificates the
                    server presented also when they are not trusted) and each step's time;
                    exit 0 when the endpoint answered and is trusted, 1 otherwise
  --probe           with --check-service, once the endpoint is trusted: send one verification
                    request with a login no member can have, and print the service's answer as
                    it came ("Invalid token": a wrong token multiplier or day; "Invalid login or
                    password": the token was taken); nothing is stored
  --json            with --check-service: print the report as one JSON object
  --help            show this help and exit
  --version         show the version and the built-in settings (the service endpoint, the help
                    page, the print server and its queues, the certificates trusted for the
                    service with their expiry), and exit

Exit status of both windows:
  0  the account was verified and its login stored in the keychain (the installer closed from
     its summary: Close, Ctrl-Q or Esc there)
  1  the installer was quit before its summary, or cannot start (a bundle that cannot be
     loaded, --desktop without a display)
  2  a wrong argument, a log file that cannot be opened, or no terminal
  3  the account was verified but its login was not stored in the keychain (the summary says
     why)
The automation mode has no summary to close, so it differs: it exits 0 at the end of its input
or on "quit" whether or not an attempt was granted (its answers say what happened), 3 when the
keychain write of the last grant did not store the login, 1 when its bundle cannot be loaded,
and 2 on a wrong argument or log file. --check-service exits 0 when the endpoint answered and is
trusted, 1 otherwise (a bundle that cannot be loaded included), the probe's answer aside.

Limits: an exchange with the service ends after 120 s in all, or 60 s without progress; a reply
larger than 1 MiB, or nested deeper than 256 arrays and objects, is no reply ("Unexcepted
error: Code 1"). A granted exit waits for the keychain 34 s at most (measured: two removals that
never end, each waited for 15 s, then asked to end and killed 2 s later); on its way out the
installer waits for its last keychain run 17 s at most.

Keys:
)";

// What the command line asked for, before any check of what may go together. The empty optionals
// keep "not given" apart from a given value: without `plugin` the installed bundle is used, and
// without `log` only the per-user log is opened.
struct Options {
  bool script = false;
  bool desktop = false;
  bool terminal = false;
  bool checkService = false;
  bool firstLogin = false;
  std::optional<std::filesystem::path> plugin;
  std::optional<std::string> log;
  host::ServiceCheckOptions serviceCheck;
  bool serviceCheckOptionGiven = false;  // --probe or --json, which need --check-service
};

// A file installed with this program, found beside it rather than from the working directory.
std::filesystem::path besideThisProgram(const std::filesystem::path& relative) {
  // The path is normalised as text, without looking at the disk: a program folder /opt/x/bin with
  // the relative path ../lib/p gives /opt/x/lib/p.
  return (support::programFolder().value_or(".") / relative).lexically_normal();
}

// Returns the exit status as well as printing, so that a caller can end with `return
// usageError(...)`. The message must arrive already translated, since only the hint after it is
// translated here.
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
    // Ends before the arguments are read, so no mode runs, not even --help, while the memory could
    // still be dumped.
    std::cerr << "installer-host: " << host::translated("cannot keep this process's memory private")
              << '\n';
    return 1;
  }
  Options options;
  // Arguments act from left to right, and --help and --version return on the spot. So "--help
  // --bogus" prints the help and exits 0, while "--bogus --help" is a usage error and exits 2.
  // Conflicts between options are looked for only after the loop, which makes their order
  // irrelevant.
  for (int i = 1; i < argc; ++i) {
    // A string_view makes the comparisons below compare text; comparing the char pointers with ==
    // would compare addresses.
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      // The usage text ends with its "Keys:" heading, so the key table has to follow it directly.
      std::cout << kUsage << host::keyTableText() << '\n'
                << host::filledIn(host::translated("The log of every run is kept in {1} (the last "
                                                   "runs, up to 512 KiB)."),
                                  {logging::userLogPath("installer-host").string()})
                << '\n';
      return 0;
    }
    if (arg == "--version") {
      // Describes the installed bundle's module, also when --plugin was given earlier on the
      // command line.
      std::cout << installer_host::versionText(
          installer_host::builtInSettings(besideThisProgram(INSTALLER_HOST_DEFAULT_PLUGIN) /
                                          "Contents/Linux" / BACKENDS_CURL_TRANSPORT_MODULE));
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
    } else if (arg == "--first-login") {
      options.firstLogin = true;
    } else if (arg == "--plugin") {
      // With "--plugin" as the last argument, say argc 2 and i 1, i + 1 equals argc and there is
      // no value to read.
      if (i + 1 >= argc) return usageError(host::translated("--plugin needs a bundle folder"));
      // Advancing `i` here keeps the loop from reading the value as an option of its own. Whatever
      // follows is taken as the value, even if it starts with dashes, and a repeated --plugin
      // keeps the last one.
      options.plugin = argv[++i];
    } else if (arg == "--log") {
      if (i + 1 >= argc)
        return usageError(host::translated("--log needs a file ('-' for standard error)"));
      options.log = argv[++i];
    } else if (arg == "--probe" || arg == "--json") {
      (arg == "--probe" ? options.serviceCheck.probe : options.serviceCheck.json) = true;
      // Either option sets this one flag, so a single test after the loop catches both when
      // --check-service is absent.
      options.serviceCheckOptionGiven = true;
    } else {
      return usageError(host::filledIn(host::translated("unknown argument '{1}'"), {arg}));
    }
  }
  // Counts the different front ends asked for: --desktop with --script gives 2 and is refused,
  // while --desktop given twice still counts 1 and passes.
  if (int(options.script) + int(options.desktop) + int(options.terminal) > 1) {
    return usageError(host::translated("--desktop, --terminal and --script exclude each other"));
  }
  if (options.checkService && (options.script || options.desktop || options.terminal)) {
    return usageError(host::translated(
        "--check-service runs no installer: it takes no --desktop, --terminal or --script"));
  }
  // --desktop and --terminal stay allowed here, as they only choose which window the first login
  // shows.
  if (options.firstLogin && (options.script || options.checkService)) {
    return usageError(
        host::translated("--first-login shows a window: it takes no --script or --check-service"));
  }
  if (options.checkService && options.log) {
    return usageError(host::translated(
        "--check-service prints its report on standard output: it takes no --log"));
  }
  if (options.serviceCheckOptionGiven && !options.checkService) {
    return usageError(host::translated("--probe and --json go with --check-service"));
  }
  // A folder given with --plugin is used as typed, so a relative one counts from the working
  // directory, unlike the default, which is looked up from the program's folder.
  const auto bundle = options.plugin.value_or(besideThisProgram(INSTALLER_HOST_DEFAULT_PLUGIN));
  // Returns before the logs and the single-installer check, so the service can be checked while an
  // installer is open, and the check opens no log.
  if (options.checkService) {
    try {
      return host::checkPluginService(bundle, options.serviceCheck);
    } catch (const std::exception& error) {
      std::cerr << "installer-host: " << error.what() << '\n';
      return 1;
    }
  }
  // Opened before any window, so that a path that cannot be written is said at once. The log of
  // --log is the user's choice; the per-user one is always kept, unless it cannot be.
  host::AdministratorLog log;
  // Must come before the per-user log is added: the assignment replaces the whole `log` object,
  // and a destination added earlier would go with it. A failure here ends the run with 2, because
  // the user asked for this file.
  if (options.log) {
    try {
      log = host::AdministratorLog::open(*options.log);
    } catch (const host::LogOpenError& error) {
      std::cerr << "installer-host: " << error.what() << '\n';
      return 2;
    }
  }
  try {
    // A failure here is only reported, and the installer goes on with the --log destination, if
    // there is one.
    log.add(logging::UserLog::open("installer-host"));
  } catch (const host::LogOpenError& error) {
    std::cerr << "installer-host: "
              << host::filledIn(host::translated("this run's log is not kept: {1}"), {error.what()})
              << '\n';
  }
  log.write("installer-host " + std::string(product_version::version) + " starts with the pane " +
            bundle.string());
  // A run ended by a signal does not return through `main`, so it would not reach the closing line
  // that `logged` writes. This is asked for once both destinations have been settled.
  log.leaveClosingLineOnQuitSignals();
  // Hands the status back unchanged, so that it can wrap a return value. Each return from here on
  // goes through it, directly or by way of `windowEnded`; a new one should too, or the log would
  // lack its closing line.
  const auto logged = [&log](int status) {
    log.write("installer-host ends with exit status " + std::to_string(status));
    return status;
  };
  // Held until the installer ends, the summary's keychain write included.
  const host::SingleInstaller single(std::getenv("XDG_RUNTIME_DIR"),
                                     std::getenv("DBUS_SESSION_BUS_ADDRESS"));
  if (!single.isTheOnlyOne()) {
    std::cerr << "installer-host: " << host::anotherInstallerRunsText() << '\n';
    log.write("another installer runs in this session");
    return logged(1);
  }
  // Not showing the window at this login counts as success, hence the 0.
  if (options.firstLogin && !installer_host::showsAtThisLogin(log)) return logged(0);
  // A window the member saw and closed from its summary or quit is not shown again at login.
  bool windowShown = false;
  // The callback holds `windowShown` by reference, so the flag must be declared before the hooks
  // and outlive the windows. The last value is the per-user log's path, or an empty string when
  // that log is not kept.
  host::WindowRunHooks windowHooks{log.sink(), [&windowShown] { windowShown = true; },
                                   log.userLogPath().value_or("").string()};
  // Only for a window that ran and gave a status. A window that could not be loaded goes to
  // `logged` directly, so it is not recorded as one the member closed.
  const auto windowEnded = [&](int status) {
    installer_host::recordWindowEnding(log, windowShown, status);
    return logged(status);
  };
  // Entered with --desktop or with no front end named. The two differ only on failure: --desktop
  // then ends with 1, while the default goes on to the terminal window.
  if (!options.script && !options.terminal) {
    std::string unreachable;
    if (const auto display = host::desktop::reachableDisplay(&unreachable)) {
      std::string why;
      log.write("the graphical window opens");
      // The test asks whether there is a status, not what it is: a status of 0 is still a value
      // and ends the run here. An empty result means the window did not load, and `why` holds the
      // reason.
      if (const auto status =
              installer_host::runDesktopWindow(besideThisProgram(INSTALLER_HOST_DESKTOP_MODULE),
                                               bundle, *display, windowHooks, why)) {
        return windowEnded(*status);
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
  // Reached with --terminal, or by default when no display answered or the graphical window did
  // not load. `windowHooks` is shared with that earlier try.
  if (!options.script) {
    std::string why;
    log.write("the window in the terminal opens");
    if (const auto status = installer_host::runTerminalWindow(
            besideThisProgram(INSTALLER_HOST_TERMINAL_MODULE), bundle, windowHooks, why)) {
      return windowEnded(*status);
    }
    // No other window is left to try, so this ends the run whether or not --terminal was given.
    std::cerr << "installer-host: the window in the terminal cannot be loaded: " << why << '\n';
    return logged(1);
  }

  {
    // The session waits for its next line in short polls, so that the pane takes in a keychain
    // run that ends while the input is silent.
    host::WaitingInputBuffer standardInput(STDIN_FILENO);
    std::istream input(&standardInput);
    // The order of these declarations matters: locals are destroyed in reverse, so the installer
    // goes first, while the session it refers to, the stream and the buffer still exist.
    host::ScriptSession session(input, std::cout);
    // Ended before the last line of the log: the pane waits for its keychain runs as it goes.
    host::Installer installer(session, session);
    installer.setPrinting(&host::installedPrinting());
    log.write("the automation mode starts");
    // Set before the pane is loaded, so that what is logged during loading already reaches the
    // log.
    installer.setLog(log.sink());
    try {
      installer.loadPane(bundle);
    } catch (const std::exception& error) {
      std::cerr << "installer-host: " << error.what() << '\n';
      return logged(1);
    }
    // Set only once a pane is loaded. Each idle turn lets the pane report a keychain run that has
    // ended, even when no further input line comes.
    standardInput.setWhileWaiting([&installer] { installer.hostIsIdle(); });
    session.run(installer);
    // The callback refers to `installer`, which is destroyed before the buffer, so it is dropped
    // while both still exist. It also keeps idle turns from reaching a pane that is being
    // unloaded.
    standardInput.setWhileWaiting({});
    installer.unloadPane();  // waits for the last keychain run, bounded
    // Read only after the pane is unloaded, because a pane may report the end of its last keychain
    // write while it goes. Read earlier, the state could still be "running" and the exit status
    // would not reflect how the write ended.
    return logged(host::exitStatusFromSummary(installer.credentialWrite()));
  }
}
