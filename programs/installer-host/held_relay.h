// A stand-in on a loopback port that holds each connection until the test lets it through, and
// then relays its bytes, both ways and unread, to the real server behind it.
//
// Tests use it to keep a client waiting for as long as they need to look at it meanwhile,
// before the real exchange completes.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testing_support {

class HeldRelay {
 public:
  // Listens on 127.0.0.1 at `port`; relays to 127.0.0.1 at `targetPort`. Throws
  // std::system_error when the port cannot be had.
  HeldRelay(int port, int targetPort);
  ~HeldRelay();
  HeldRelay(const HeldRelay&) = delete;
  HeldRelay& operator=(const HeldRelay&) = delete;

  // Lets held and later connections through.
  void release();
  int connectionsAccepted() const { return accepted_; }

 private:
  void serve();
  void relay(int client);
  bool waitForRelease();

  int listener_ = -1;
  int targetPort_;
  std::atomic<int> accepted_{0};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  std::thread thread_;
};

}  // namespace testing_support
