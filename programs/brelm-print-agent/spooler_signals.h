// The local spooler's events, as its "dbus" notifier sends them on the system bus (interface
// org.cups.cupsd.Notifier) for the agent's subscription: a job created or changed, a queue added,
// changed or removed.
#pragma once

#include <gio/gio.h>

#include <functional>

namespace brelm_print_agent {

class SpoolerSignals {
 public:
  SpoolerSignals(GDBusConnection* systemBus, std::function<void()> changed);
  ~SpoolerSignals();
  SpoolerSignals(const SpoolerSignals&) = delete;
  SpoolerSignals& operator=(const SpoolerSignals&) = delete;

 private:
  static void received(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant*, gpointer self);

  GDBusConnection* bus_;
  std::function<void()> changed_;
  guint subscription_ = 0;
};

}  // namespace brelm_print_agent
