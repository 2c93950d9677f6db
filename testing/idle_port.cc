/*
 * Binds a loopback socket to a port of the kernel's choosing and holds it for the object's
 * lifetime. The constructor either ends with an open socket or closes it and throws, so the
 * destructor has one to close. Nothing here accepts, so a queued connection stays queued.
 */
#include "testing/idle_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace testing_support {
namespace {

[[noreturn]] void fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

IdlePort::IdlePort(Kind kind) {
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) {
    fail("socket");
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Port 0: the kernel picks a free one, and holding the socket keeps it ours.
  if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      (kind == Kind::silent && ::listen(socket_, 16) != 0)) {
    // close may overwrite errno, which fail reads for the exception.
    const int error = errno;
    ::close(socket_);
    errno = error;
    fail("binding an idle port on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
}

IdlePort::~IdlePort() { ::close(socket_); }

bool IdlePort::hasWaitingConnection() const {
  pollfd waiting{socket_, POLLIN, 0};
  // The timeout of 0 makes poll answer at once; a listening socket turns readable when a
  // connection is queued.
  return ::poll(&waiting, 1, 0) == 1 && (waiting.revents & POLLIN) != 0;
}

}  // namespace testing_support
