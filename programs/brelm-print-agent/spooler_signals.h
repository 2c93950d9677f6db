// The local spooler's changes, as the spooler itself announces them on the system bus to every
// listener, with no subscription (interface com.redhat.PrinterSpooler): a job queued or started,
// a queue or one of its jobs changed (a job held for authentication among them), a queue added or
// removed.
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
