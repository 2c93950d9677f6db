// Bounds each call the tool makes to the keychain. libsecret's calls wait on D-Bus with GDBus's
// own 25 s time-out, and on a question the keychain asks for as long as nobody answers; a bus that
// accepts a connection and never answers holds them for ever. Each call therefore gets a
// cancellable that this cancels once its bound has passed: the call's bound, or the answer's while
// the keychain waits on a question. Should a call not return even once cancelled, the process
// ends with the time-out's status and message, so no caller is ever left waiting.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "programs/keychain-tool/time_bounds.h"

namespace keychain_tool {

enum class Wait { call, answer };

// Why a call was cancelled.
enum class Interruption {
  callRanOut,
  answerRanOut,
  // The keychain left the bus while the tool waited for its answer; nothing would ever come.
  keychainLeft,
};

// What the tool says about it.
std::string interruptionMessage(Interruption interruption, const TimeBounds& bounds);

class CallWatchdog {
 public:
  explicit CallWatchdog(TimeBounds bounds);
  ~CallWatchdog();
  CallWatchdog(const CallWatchdog&) = delete;
  CallWatchdog& operator=(const CallWatchdog&) = delete;

  // Starts one call, one at a time: the returned cancellable is the call's until end().
  GCancellable* begin();
  // Why the call was cancelled, if it was.
  std::optional<Interruption> end();

  // While the keychain has a question out, checks now and then that `owner` (its unique name on
  // `bus`) is still there. A keychain that ends then sends no answer, and the bus reports no
  // error for a signal that never comes.
  void watchOwner(GDBusConnection* bus, const std::string& owner);

  // The keychain has put a question to the user, and has had it answered (or dismissed).
  void questionAsked();
  void questionAnswered();
  // One more answer of a batch of calls has come: the call's bound starts again, so that a
  // batch is bounded as each of its calls is, not by their sum.
  void answerCame();

  const TimeBounds& bounds() const { return bounds_; }

 private:
  void watch();
  void restartClock(Wait wait);
  void interrupt(Interruption why, std::unique_lock<std::mutex>& lock);
  // Asks the bus, without holding the lock; true when it cannot tell.
  bool ownerIsThere(std::unique_lock<std::mutex>& lock);

  const TimeBounds bounds_;
  std::mutex mutex_;
  std::condition_variable changed_;
  GCancellable* cancellable_ = nullptr;
  Wait waiting_ = Wait::call;
  std::chrono::steady_clock::time_point deadline_;
  std::optional<Interruption> interrupted_;
  GDBusConnection* bus_ = nullptr;
  std::string owner_;
  // Counts begin() and end(), to tell whether the cancelled call has returned.
  unsigned calls_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace keychain_tool
