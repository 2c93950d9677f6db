/*
 * Ties a D-Bus signal subscription to an object's lifetime: the constructor takes a reference on
 * the connection and subscribes, and the destructor undoes both. The signal's contents are
 * dropped; the callback learns only that one matched.
 */
#include "programs/brelm-print-agent/bus_signals.h"

namespace brelm_print_agent {

BusSignals::BusSignals(GDBusConnection* bus, const char* interface, const char* member,
                       const char* firstArgument, std::function<void()> received)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), received_(std::move(received)) {
  subscription_ =
      g_dbus_connection_signal_subscribe(bus_, nullptr, interface, member, nullptr, firstArgument,
                                         G_DBUS_SIGNAL_FLAGS_NONE, deliver, this, nullptr);
}

BusSignals::~BusSignals() {
  // Unsubscribed while the reference still keeps the connection alive.
  g_dbus_connection_signal_unsubscribe(bus_, subscription_);
  g_object_unref(bus_);
}

void BusSignals::deliver(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                         GVariant*, gpointer self) {
  static_cast<BusSignals*>(self)->received_();
}

}  // namespace brelm_print_agent
