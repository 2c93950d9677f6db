// Signals of one D-Bus interface, from any sender and object, delivered on the thread-default
// GLib main context: what wakes the agent, so that nothing is polled.
//
// The agent listens to three: the spooler's own announcements on the system bus
// (com.redhat.PrinterSpooler: a job queued or started, a queue or one of its jobs changed, a
// queue added or removed; sent to every listener, with no subscription), and on the session bus
// the Secret Service's items (org.freedesktop.Secret.Collection: ItemCreated, ItemDeleted,
// ItemChanged) and the service's name changing owner (a keychain that starts after the agent).
#pragma once

#include <gio/gio.h>

#include <functional>

namespace brelm_print_agent {

class BusSignals {
 public:
  // `member` and `firstArgument` narrow the signals when given; `received` runs for each one.
  BusSignals(GDBusConnection* bus, const char* interface, const char* member,
             const char* firstArgument, std::function<void()> received);
  ~BusSignals();
  BusSignals(const BusSignals&) = delete;
  BusSignals& operator=(const BusSignals&) = delete;

 private:
  static void deliver(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant*, gpointer self);

  GDBusConnection* bus_;
  std::function<void()> received_;
  guint subscription_ = 0;
};

}  // namespace brelm_print_agent
