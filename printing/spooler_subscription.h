// A subscription to the local spooler's events about jobs and queues, delivered as D-Bus signals
// on the system bus (the spooler's "dbus" notifier: interface org.cups.cupsd.Notifier), so that
// a client learns of a held job when it happens instead of asking the spooler again and again.
#pragma once

#include <optional>

namespace printing {

class SpoolerSubscription {
 public:
  // Asks the spooler for the subscription, for `leaseSeconds`; holds none when the spooler
  // cannot be reached or refuses it.
  explicit SpoolerSubscription(int leaseSeconds);
  // Cancels it, so that the spooler stops its notifier for a client that has gone.
  ~SpoolerSubscription();
  SpoolerSubscription(const SpoolerSubscription&) = delete;
  SpoolerSubscription& operator=(const SpoolerSubscription&) = delete;

  bool active() const { return id_.has_value(); }

  // Extends the lease by `leaseSeconds` from now; false when the spooler no longer knows it (it
  // restarted, or the lease ran out), after which it is no longer active.
  bool renew(int leaseSeconds);

 private:
  std::optional<int> id_;
};

}  // namespace printing
