// brelm-print-agent: hands the member's stored login to the print server for this package's
// queues, in the member's session, until the session ends or SIGTERM.
#include <cups/cups.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <sys/prctl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <variant>

#include "build_settings/build_settings.h"
#include "print_agent/print_agent.h"
#include "printing/organisation_queues.h"
#include "product_version/product_version.h"
#include "programs/brelm-print-agent/bus_signals.h"
#include "programs/brelm-print-agent/desktop_notice.h"
#include "programs/brelm-print-agent/real_services.h"
#include "programs/brelm-print-agent/session_log.h"
#include "support/program_folder.h"

namespace {

using namespace brelm_print_agent;

// The spooler's announcements may not reach the agent (no system bus, a spooler built without
// them): a slow look now and then still finds every held job.
constexpr guint kFallbackSeconds = 60;
// Signals come in bursts (a job created, then held; an item removed, then another written):
// one sync for a burst.
constexpr guint kCoalesceMilliseconds = 50;

constexpr const char* kUsage = R"(Usage: brelm-print-agent
       brelm-print-agent --help | --version

Runs in a member's session (started by the desktop at login, and by the installer at its summary
when it is not running) until the session ends or it is sent SIGTERM. For each of the
organisation's print queues set up on this computer whose device is the print server's, it

  - hands the login and password stored by the installer (the keychain item "WENDIXPRINTER" for
    the print server) to the spooler for each of the member's jobs held for authentication, once
    a job and login;
  - keeps in the keychain, for GTK's print dialog, an item labelled "BRELM print queue QUEUE"
    with the queue's local address (ipp://localhost:PORT/printers/QUEUE), the login and the
    password, removed when the installer's item goes and written anew when a new one is stored;
  - when the print server refuses the login, stops sending it and tells the member once, with a
    desktop notification that offers to open the installer.

It follows the spooler's announcements on the system bus and the keychain's signals on the
session bus, and looks once a minute besides, for an announcement that did not come. CUPS_SERVER and IPP_PORT are read as by every
client of the spooler. The password is never in its arguments, environment, log or files. Its log
is $XDG_STATE_HOME/brelm-printers/brelm-print-agent.log (by default under ~/.local/state; mode
0600, the last runs kept) and standard error, kept by the session's journal.

Exit status: 0 ended by SIGTERM, SIGINT or the end of the session, or no queue to serve; 1 no
session bus; 2 wrong command line.
)";

// What the GLib callbacks share. They run on the main loop's thread, so there is no lock. `rules`
// points at an object on main's stack, and `pending` is the id of the waiting one-shot timer, 0
// when there is none.
struct Agent {
  GMainLoop* loop = nullptr;
  print_agent::PrintAgent* rules = nullptr;
  guint pending = 0;
};

gboolean runSync(gpointer data) {
  auto& agent = *static_cast<Agent*>(data);
  // Cleared before the sync, so that a request made while it runs gets a timer of its own instead
  // of being taken for this one. The id is also dead once G_SOURCE_REMOVE is returned.
  agent.pending = 0;
  agent.rules->sync();
  return G_SOURCE_REMOVE;
}

// The first signal of a burst starts the timer and later ones do not extend it: signals at 0, 20
// and 45 ms give one sync at about 50 ms, and one at 60 ms gives another at about 110 ms. A steady
// stream of signals therefore cannot put the sync off for ever.
void scheduleSync(Agent& agent) {
  if (agent.pending == 0) agent.pending = g_timeout_add(kCoalesceMilliseconds, runSync, &agent);
}

// Leaves `pending` alone: a sync already scheduled by a signal still runs after this one.
gboolean fallback(gpointer data) {
  static_cast<Agent*>(data)->rules->sync();
  return G_SOURCE_CONTINUE;
}

// GLib calls this from the main loop and not inside the signal handler, so a stop signal that
// comes during a sync takes effect once the sync has returned.
gboolean quit(gpointer data) {
  g_main_loop_quit(static_cast<GMainLoop*>(data));
  return G_SOURCE_REMOVE;
}

// The installer is installed beside the agent.
std::string installerPath() {
  const auto folder = support::programFolder();
  return folder ? (*folder / "installer-host").string() : "installer-host";
}

}  // namespace

int main(int argc, char** argv) {
  // The password passes through this process's memory: no core dump, no other process of the
  // member through /proc or a debugger.
  if (::prctl(PR_SET_DUMPABLE, 0) != 0) {
    std::fputs("brelm-print-agent: cannot keep this process's memory private\n", stderr);
    return 1;
  }
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    // The flush brings out a failed write, such as a full disk, which then shows in the exit
    // status.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("brelm-print-agent %.*s\n", static_cast<int>(product_version::version.size()),
                product_version::version.data());
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc != 1) {
    std::fputs("brelm-print-agent: it takes no argument (see --help)\n", stderr);
    return 2;
  }

  SessionLog log;
  const auto organisation = printing::organisationQueues();
  if (const auto* wrong = std::get_if<printing::QueueListError>(&organisation)) {
    log.line("the build's queue list is wrong: " + wrong->message);
    return 1;
  }
  std::vector<print_agent::AgentQueue> queues;
  for (const auto& queue : std::get<std::vector<printing::OrganisationQueue>>(organisation)) {
    queues.push_back({queue.name, queue.deviceUri});
  }
  // Checked before any bus is opened; an empty list is a normal end, with status 0.
  if (queues.empty()) {
    log.line("no print queue is set up by this package: nothing to do");
    return 0;
  }

  GError* error = nullptr;
  GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (session == nullptr) {
    log.line(std::string("no session bus: ") + error->message);
    g_error_free(error);
    return 1;
  }
  // The spooler's events come on the system bus; without it, the slow timer alone serves.
  GDBusConnection* system = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  if (system == nullptr) {
    log.line(std::string("no system bus, so no events from the spooler: ") + error->message);
    // Frees the error and sets the pointer back to null. `system` stays null, which the code below
    // tests before subscribing and before releasing it.
    g_clear_error(&error);
  }

  const std::string server(build_settings::printServerAddress);
  CupsSpooler spooler;
  SessionKeychain keychain(server);
  DesktopNotice notice(session, installerPath(), log);
  // Declared after the spooler, keychain, notice and log that it is given, so it is destroyed
  // before them.
  print_agent::PrintAgent rules(queues, server, ippPort(), spooler, keychain, notice, log);

  Agent agent;
  agent.loop = g_main_loop_new(nullptr, FALSE);
  agent.rules = &rules;
  // Until these are installed, the signals have their default action and end the process at once.
  // GLib also raises SIGTERM when the peer closes a connection obtained from g_bus_get_sync, so
  // losing the session bus leads to the same orderly end.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, quit, agent.loop);

  {
    // The subscriptions live in this inner block, so they are gone before the loop and the
    // connections are released. Each holds a copy of this lambda, which refers to `agent` outside
    // the block.
    const auto sync = [&] { scheduleSync(agent); };
    BusSignals items(session, "org.freedesktop.Secret.Collection", nullptr, nullptr, sync);
    // The first argument of NameOwnerChanged is the name concerned, so the filter lets through
    // only the Secret Service's. The signal comes when the name is lost as well as when it is
    // taken.
    BusSignals keychainOwner(session, "org.freedesktop.DBus", "NameOwnerChanged",
                             "org.freedesktop.secrets", sync);
    std::unique_ptr<BusSignals> spoolerSignals;
    if (system != nullptr) {
      spoolerSignals =
          std::make_unique<BusSignals>(system, "com.redhat.PrinterSpooler", nullptr, nullptr, sync);
    }
    log.line("started for the queues of the print server " + server);
    // Run once the subscriptions are in place: it finds what was there before the start, and a
    // change made meanwhile arrives as a signal that the loop delivers afterwards.
    rules.sync();
    g_timeout_add_seconds(kFallbackSeconds, fallback, &agent);
    g_main_loop_run(agent.loop);
    log.line("ended");
  }
  g_main_loop_unref(agent.loop);
  if (system != nullptr) g_object_unref(system);
  // Drops main's own reference; `notice` holds another until it is destroyed on return.
  g_object_unref(session);
  return 0;
}
