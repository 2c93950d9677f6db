/*
 * Shows a refused login as a desktop notification and starts the installer when the notification
 * is answered. loginRefused keeps the id that the notification server returns, and actionInvoked,
 * run from the main loop, compares each signal with it to pass over other programs' notifications.
 * The object's address is the subscription's user data, so the subscription ends in the
 * destructor.
 */
#include "programs/brelm-print-agent/desktop_notice.h"

namespace brelm_print_agent {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kOpenInstaller = "open-installer";

}  // namespace

DesktopNotice::DesktopNotice(GDBusConnection* sessionBus, std::string installer,
                             print_agent::AgentLog& log)
    : bus_(G_DBUS_CONNECTION(g_object_ref(sessionBus))),
      installer_(std::move(installer)),
      log_(log) {
  subscription_ =
      g_dbus_connection_signal_subscribe(bus_, nullptr, kService, "ActionInvoked", kPath, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, actionInvoked, this, nullptr);
}

DesktopNotice::~DesktopNotice() {
  g_dbus_connection_signal_unsubscribe(bus_, subscription_);
  g_object_unref(bus_);
}

void DesktopNotice::loginRefused() {
  GVariantBuilder actions;
  // The array is flat, each key followed by its label: two keys give four strings here.
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // "default" is what a click on the notification itself does.
  for (const char* key : {"default", kOpenInstaller}) {
    g_variant_builder_add(&actions, "s", key);
    g_variant_builder_add(&actions, "s", "Open the installer");
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                        g_variant_new_string("brelm-printers-installer"));
  // Kept until the member has seen it: the jobs wait for them.
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(2));
  GError* error = nullptr;
  // Blocks the calling thread for up to 5000 ms. g_variant_new consumes both builders and the call
  // takes the floating tuple, so neither outcome leaves them to free. The 0u replaces no earlier
  // notification, and the last 0 asks that it never expire.
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, kService, kPath, kService, "Notify",
      g_variant_new("(susssasa{sv}i)", "BRELM printing", 0u, "printer-error",
                    "The print server refused your login",
                    "Your print jobs are held. Run the installer again to store your current "
                    "BRELM login and password.",
                    &actions, &hints, 0),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (reply == nullptr) {
    log_.line(std::string("the member could not be told through a notification: ") +
              error->message);
    g_error_free(error);
    return;
  }
  // Overwrites the previous id: an action on an older notification is ignored from here on.
  g_variant_get(reply, "(u)", &shown_);
  g_variant_unref(reply);
  log_.line("the member is told, by a notification, that the login was refused");
}

void DesktopNotice::actionInvoked(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                  const gchar*, GVariant* parameters, gpointer self) {
  auto& notice = *static_cast<DesktopNotice*>(self);
  guint32 id = 0;
  const gchar* action = nullptr;
  // "&s" borrows the string from `parameters`, so it is not freed. The key is not compared, as
  // both keys offered mean the same thing.
  g_variant_get(parameters, "(u&s)", &id, &action);
  // Zero means that no notification has been shown yet.
  if (id != notice.shown_ || notice.shown_ == 0) return;
  // Passed as an argument vector, without a shell: a path with spaces stays one argument.
  gchar* argv[] = {const_cast<gchar*>(notice.installer_.c_str()), nullptr};
  GError* error = nullptr;
  // Left to run on its own: the installer outlives nothing of the agent's.
  if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
    notice.log_.line("the installer cannot be started: " + std::string(error->message));
    g_error_free(error);
    return;
  }
  notice.log_.line("the installer is started, as the member asked from the notification");
}

}  // namespace brelm_print_agent
