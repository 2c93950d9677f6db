#include "programs/brelm-print-agent/spooler_signals.h"

namespace brelm_print_agent {

SpoolerSignals::SpoolerSignals(GDBusConnection* systemBus, std::function<void()> changed)
    : bus_(G_DBUS_CONNECTION(g_object_ref(systemBus))), changed_(std::move(changed)) {
  subscription_ = g_dbus_connection_signal_subscribe(
      bus_, nullptr, "com.redhat.PrinterSpooler", nullptr, "/com/redhat/PrinterSpooler", nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, received, this, nullptr);
}

SpoolerSignals::~SpoolerSignals() {
  g_dbus_connection_signal_unsubscribe(bus_, subscription_);
  g_object_unref(bus_);
}

void SpoolerSignals::received(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar*, GVariant*, gpointer self) {
  static_cast<SpoolerSignals*>(self)->changed_();
}

}  // namespace brelm_print_agent
