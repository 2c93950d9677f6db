#include "programs/keychain-tool/call_watchdog.h"

#include <unistd.h>

#include <cstdio>

#include "programs/keychain-tool/commands.h"

namespace keychain_tool {
namespace {

// Time for a cancelled call to return on its own before the process is ended.
constexpr std::chrono::seconds kGraceAfterCancel{2};

}  // namespace

std::string timedOutMessage(Wait wait, const TimeBounds& bounds) {
  if (wait == Wait::call) {
    return "the keychain did not answer a call within " + describeDuration(bounds.call);
  }
  return "nobody answered the keychain's question within " + describeDuration(bounds.answer);
}

CallWatchdog::CallWatchdog(TimeBounds bounds) : bounds_(bounds), thread_([this] { watch(); }) {}

CallWatchdog::~CallWatchdog() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
  if (cancellable_ != nullptr) g_object_unref(cancellable_);
}

GCancellable* CallWatchdog::begin() {
  std::lock_guard lock(mutex_);
  if (cancellable_ != nullptr) g_object_unref(cancellable_);
  cancellable_ = g_cancellable_new();
  ++calls_;
  ranOut_.reset();
  restartClock(Wait::call);
  return cancellable_;
}

std::optional<Wait> CallWatchdog::end() {
  std::lock_guard lock(mutex_);
  g_object_unref(cancellable_);
  cancellable_ = nullptr;
  ++calls_;
  changed_.notify_all();
  return ranOut_;
}

void CallWatchdog::questionAsked() {
  std::lock_guard lock(mutex_);
  restartClock(Wait::answer);
}

void CallWatchdog::questionAnswered() {
  std::lock_guard lock(mutex_);
  restartClock(Wait::call);
}

void CallWatchdog::restartClock(Wait wait) {
  waiting_ = wait;
  deadline_ =
      std::chrono::steady_clock::now() + (wait == Wait::call ? bounds_.call : bounds_.answer);
  changed_.notify_all();
}

void CallWatchdog::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (cancellable_ == nullptr || ranOut_) {
      changed_.wait(lock);
      continue;
    }
    if (changed_.wait_until(lock, deadline_) == std::cv_status::no_timeout) continue;
    if (cancellable_ == nullptr || std::chrono::steady_clock::now() < deadline_) continue;
    ranOut_ = waiting_;
    // Thread-safe; libsecret dismisses a pending question when its call is cancelled.
    g_cancellable_cancel(cancellable_);
    const unsigned cancelledCall = calls_;
    const bool returned = changed_.wait_for(lock, kGraceAfterCancel,
                                            [&] { return stopping_ || calls_ != cancelledCall; });
    if (!returned) {
      const std::string message = "keychain-tool: " + timedOutMessage(*ranOut_, bounds_) + "\n";
      (void)!::write(STDERR_FILENO, message.data(), message.size());
      ::_exit(kTimedOut);
    }
  }
}

}  // namespace keychain_tool
