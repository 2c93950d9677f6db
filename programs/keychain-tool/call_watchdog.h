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

// What the tool says when that wait ran out.
std::string timedOutMessage(Wait wait, const TimeBounds& bounds);

class CallWatchdog {
 public:
  explicit CallWatchdog(TimeBounds bounds);
  ~CallWatchdog();
  CallWatchdog(const CallWatchdog&) = delete;
  CallWatchdog& operator=(const CallWatchdog&) = delete;

  // Starts one call, one at a time: the returned cancellable is the call's until end().
  GCancellable* begin();
  // Which wait ran out during the call, if one did.
  std::optional<Wait> end();

  // The keychain has put a question to the user, and has had it answered (or dismissed).
  void questionAsked();
  void questionAnswered();

  const TimeBounds& bounds() const { return bounds_; }

 private:
  void watch();
  void restartClock(Wait wait);

  const TimeBounds bounds_;
  std::mutex mutex_;
  std::condition_variable changed_;
  GCancellable* cancellable_ = nullptr;
  Wait waiting_ = Wait::call;
  std::chrono::steady_clock::time_point deadline_;
  std::optional<Wait> ranOut_;
  // Counts begin() and end(), to tell whether the cancelled call has returned.
  unsigned calls_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace keychain_tool
