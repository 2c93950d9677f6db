/*
 * Turns two D-Bus subscriptions, one to the Secret Service's collection signals and one to changes
 * in who owns its bus name, into calls of a single callback. Both carry this object's address as
 * their user data, so it has to stay in place while they stand.
 */
#include "queue_keychain/keychain_signals.h"

namespace queue_keychain {

KeychainSignals::KeychainSignals(GDBusConnection* sessionBus, std::function<void()> changed)
    : bus_(G_DBUS_CONNECTION(g_object_ref(sessionBus))), changed_(std::move(changed)) {
  // ItemCreated, ItemDeleted and ItemChanged, whichever collection they come from.
  items_ = g_dbus_connection_signal_subscribe(bus_, nullptr, "org.freedesktop.Secret.Collection",
                                              nullptr, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                              received, this, nullptr);
  // A keychain that starts after the agent, or starts again.
  owner_ = g_dbus_connection_signal_subscribe(bus_, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                              "NameOwnerChanged", "/org/freedesktop/DBus",
                                              "org.freedesktop.secrets", G_DBUS_SIGNAL_FLAGS_NONE,
                                              received, this, nullptr);
}

KeychainSignals::~KeychainSignals() {
  // Both ids belong to this connection, so they are given up first; the reference taken in the
  // constructor keeps the connection alive until then.
  g_dbus_connection_signal_unsubscribe(bus_, items_);
  g_dbus_connection_signal_unsubscribe(bus_, owner_);
  g_object_unref(bus_);
}

void KeychainSignals::received(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar*, GVariant*, gpointer self) {
  static_cast<KeychainSignals*>(self)->changed_();
}

}  // namespace queue_keychain
