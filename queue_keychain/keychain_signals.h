// Tells when the session's keychain may have changed: an item created, removed or changed in any
// collection of the Secret Service, or the service itself starting or leaving the bus. Signals of
// the session bus, delivered on the thread-default GLib main context; nothing is ever polled.
#pragma once

#include <gio/gio.h>

#include <functional>

namespace queue_keychain {

class KeychainSignals {
 public:
  // `changed` runs for each such signal; the caller coalesces them.
  KeychainSignals(GDBusConnection* sessionBus, std::function<void()> changed);
  ~KeychainSignals();
  KeychainSignals(const KeychainSignals&) = delete;
  KeychainSignals& operator=(const KeychainSignals&) = delete;

 private:
  static void received(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant*, gpointer self);

  GDBusConnection* bus_;
  std::function<void()> changed_;
  guint items_ = 0;
  guint owner_ = 0;
};

}  // namespace queue_keychain
