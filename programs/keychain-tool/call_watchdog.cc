/*
 * Bounds blocking keychain calls from a second thread. The caller brackets each call with begin()
 * and end(), passing the cancellable to the call, and reports questions and answers in between,
 * which choose the bound that applies and restart its clock. When the time runs out or the
 * keychain leaves the bus, the thread cancels the call, and ends the process if the call still
 * does not return. mutex_ guards the shared state, and changed_ wakes the thread when that state
 * changes.
 */
#include "programs/keychain-tool/call_watchdog.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "programs/keychain-tool/commands.h"

namespace keychain_tool {
namespace {

// Time for a cancelled call to return on its own before the process is ended.
constexpr std::chrono::seconds kGraceAfterCancel{2};
// How often a keychain with a question out is looked for on the bus.
constexpr std::chrono::milliseconds kOwnerCheckEvery{250};
// The watcher checks no deadline during this bus call, so a silent bus can delay an interruption
// by about this long.
constexpr int kOwnerCheckTimeoutMs = 1000;

}  // namespace

std::string interruptionMessage(Interruption interruption, const TimeBounds& bounds) {
  switch (interruption) {
    case Interruption::callRanOut:
      return "the keychain did not answer a call within " + describeDuration(bounds.call);
    case Interruption::answerRanOut:
      return "nobody answered the keychain's question within " + describeDuration(bounds.answer);
    case Interruption::keychainLeft:
      break;
  }
  return "the keychain left the session bus before it answered";
}

// The thread starts during construction, so the members it uses must be declared before thread_.
CallWatchdog::CallWatchdog(TimeBounds bounds) : bounds_(bounds), thread_([this] { watch(); }) {}

// The flag is set under the lock so that the watcher cannot miss it between its test and its wait.
// The objects are released only after the join, as the thread uses them.
CallWatchdog::~CallWatchdog() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
  if (cancellable_ != nullptr) g_object_unref(cancellable_);
  if (bus_ != nullptr) g_object_unref(bus_);
}

// The pointer returned is borrowed: the watchdog keeps the reference and drops it in end().
GCancellable* CallWatchdog::begin() {
  std::lock_guard lock(mutex_);
  if (cancellable_ != nullptr) g_object_unref(cancellable_);
  cancellable_ = g_cancellable_new();
  ++calls_;
  interrupted_.reset();
  restartClock(Wait::call);
  return cancellable_;
}

std::optional<Interruption> CallWatchdog::end() {
  std::lock_guard lock(mutex_);
  g_object_unref(cancellable_);
  cancellable_ = nullptr;
  // Counting at both begin and end lets the watcher tell that the call it was looking at is over.
  // If it noted 7 while cancelling, 8 here ends its grace wait.
  ++calls_;
  changed_.notify_all();
  return interrupted_;
}

void CallWatchdog::watchOwner(GDBusConnection* bus, const std::string& owner) {
  std::lock_guard lock(mutex_);
  if (bus_ != nullptr) g_object_unref(bus_);
  bus_ = static_cast<GDBusConnection*>(g_object_ref(bus));
  owner_ = owner;
}

void CallWatchdog::questionAsked() {
  std::lock_guard lock(mutex_);
  restartClock(Wait::answer);
}

void CallWatchdog::questionAnswered() {
  std::lock_guard lock(mutex_);
  restartClock(Wait::call);
}

void CallWatchdog::answerCame() {
  std::lock_guard lock(mutex_);
  // While a question is out, the answer's clock runs on untouched.
  if (waiting_ == Wait::call) restartClock(Wait::call);
}

// Call with mutex_ held. The notification makes the watcher drop the old deadline it is sleeping
// towards.
void CallWatchdog::restartClock(Wait wait) {
  waiting_ = wait;
  deadline_ =
      std::chrono::steady_clock::now() + (wait == Wait::call ? bounds_.call : bounds_.answer);
  changed_.notify_all();
}

// Releases the lock during the bus call, so the caller must check its state again afterwards. The
// connection and name are copied first, since watchOwner() may replace them meanwhile.
bool CallWatchdog::ownerIsThere(std::unique_lock<std::mutex>& lock) {
  if (bus_ == nullptr || owner_.empty()) return true;
  GDBusConnection* const bus = static_cast<GDBusConnection*>(g_object_ref(bus_));
  const std::string owner = owner_;
  lock.unlock();
  // GDBus's connections may be called from any thread; this one waits for its own reply only.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", owner.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
      kOwnerCheckTimeoutMs, nullptr, nullptr);
  bool there = true;
  // No reply counts as present: only a clear "no" from the bus ends the wait.
  if (reply != nullptr) {
    gboolean owned = TRUE;
    g_variant_get(reply, "(b)", &owned);
    there = owned;
    g_variant_unref(reply);
  }
  g_object_unref(bus);
  lock.lock();
  return there;
}

void CallWatchdog::interrupt(Interruption why, std::unique_lock<std::mutex>& lock) {
  interrupted_ = why;
  // Thread-safe; libsecret dismisses a pending question when its call is cancelled.
  g_cancellable_cancel(cancellable_);
  const unsigned cancelledCall = calls_;
  const bool returned = changed_.wait_for(lock, kGraceAfterCancel,
                                          [&] { return stopping_ || calls_ != cancelledCall; });
  // The calling thread is still stuck, so the process ends at once, without destructors or exit
  // handlers.
  if (!returned) {
    const std::string message = "keychain-tool: " + interruptionMessage(why, bounds_) + "\n";
    (void)!::write(STDERR_FILENO, message.data(), message.size());
    ::_exit(why == Interruption::keychainLeft ? kUnreachable : kTimedOut);
  }
}

void CallWatchdog::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // With no call running, or one already interrupted, there is no deadline to keep; this also
    // stops a second interruption of the same call.
    if (cancellable_ == nullptr || interrupted_) {
      changed_.wait(lock);
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline_) {
      interrupt(waiting_ == Wait::call ? Interruption::callRanOut : Interruption::answerRanOut,
                lock);
      continue;
    }
    if (waiting_ == Wait::call) {
      changed_.wait_until(lock, deadline_);
      continue;
    }
    // Wakes at the earlier of the two: with 100 ms left it sleeps 100 ms, not 250.
    changed_.wait_until(lock, std::min(deadline_, now + kOwnerCheckEvery));
    if (stopping_ || cancellable_ == nullptr || interrupted_ || waiting_ != Wait::answer) continue;
    const unsigned call = calls_;
    // The owner check runs first and may outlast the call, so its result counts only if the same
    // call is still open.
    if (!ownerIsThere(lock) && calls_ == call && cancellable_ != nullptr && !interrupted_) {
      interrupt(Interruption::keychainLeft, lock);
    }
  }
}

}  // namespace keychain_tool
