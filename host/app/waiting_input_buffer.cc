#include "host/app/waiting_input_buffer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace host {

WaitingInputBuffer::int_type WaitingInputBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  for (;;) {
    pollfd ready{fd_, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(interval_.count()));
    if (polled == 0) {
      if (whileWaiting_) whileWaiting_();
      continue;
    }
    if (polled < 0) {
      if (errno == EINTR) continue;
      return traits_type::eof();
    }
    // Readable, at its end (POLLHUP) or in error: the read tells which.
    const ssize_t n = read(fd_, buffer_.data(), buffer_.size());
    // A descriptor left non-blocking by whoever started the host can be readable and still have
    // nothing for this read.
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
    return traits_type::to_int_type(*gptr());
  }
}

}  // namespace host
