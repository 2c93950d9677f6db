// The automation mode's standard input: a stream buffer on a file descriptor that, while no
// input is ready, calls the host's hook at a steady interval.
//
// The automation mode has no event loop of its own: it waits in a read for the next line. A
// keychain run that ends meanwhile would stay a zombie until that line came. Reading through this
// buffer, the session's wait is a loop of short polls, and the hook (Installer::hostIsIdle) runs
// between them.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <streambuf>

namespace host {

class WaitingInputBuffer final : public std::streambuf {
 public:
  // Reads `fd`, which it does not own. The hook may be set later, once what it calls exists.
  explicit WaitingInputBuffer(int fd,
                              std::chrono::milliseconds interval = std::chrono::milliseconds(100))
      : fd_(fd), interval_(interval) {}

  void setWhileWaiting(std::function<void()> hook) { whileWaiting_ = std::move(hook); }

 protected:
  int_type underflow() override;

 private:
  int fd_;
  std::chrono::milliseconds interval_;
  std::function<void()> whileWaiting_;
  std::array<char, 64 * 1024> buffer_{};
};

}  // namespace host
