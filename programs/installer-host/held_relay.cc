/*
 * One background thread accepts a loopback connection, counts it, holds it until release() or
 * shutdown, then copies bytes between it and the target until either side ends. Connections are
 * handled strictly one after another: a later one waits in the listen backlog, uncounted, until
 * the current one is closed. The target is dialled only after the release, which is permanent.
 */
#include "programs/installer-host/held_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace testing_support {
namespace {

constexpr int kPollMilliseconds = 50;

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Copies what is ready from one socket to the other; false once `from` has nothing more.
bool forward(int from, int to) {
  char buffer[16384];
  const ssize_t n = read(from, buffer, sizeof buffer);
  if (n <= 0) return false;
  // A write may take only part of the data: if 16384 bytes were read and 10000 went out, the next
  // pass sends the remaining 6384.
  for (ssize_t done = 0; done < n;) {
    const ssize_t written = write(to, buffer + done, static_cast<std::size_t>(n - done));
    if (written <= 0) return false;
    done += written;
  }
  return true;
}

}  // namespace

HeldRelay::HeldRelay(int port, int targetPort) : targetPort_(targetPort) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::system_error(errno, std::generic_category(), "socket");
  const int yes = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  const auto address = loopback(port);
  if (bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 8) != 0) {
    // close() may overwrite errno, so the cause is kept first.
    const int error = errno;
    close(listener_);
    throw std::system_error(error, std::generic_category(), "bind/listen");
  }
  // Started last, so the thread sees a listening socket and a throw above leaves no thread to
  // join.
  thread_ = std::thread([this] { serve(); });
}

HeldRelay::~HeldRelay() {
  stopping_ = true;
  changed_.notify_all();
  thread_.join();
  close(listener_);
}

void HeldRelay::release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

bool HeldRelay::waitForRelease() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return released_ || stopping_; });
  // Stopping wins over a release: the held client is then closed without being relayed.
  return released_ && !stopping_;
}

void HeldRelay::serve() {
  while (!stopping_) {
    pollfd ready{listener_, POLLIN, 0};
    // The time-out lets an idle loop look at stopping_ again about every 50 ms.
    if (poll(&ready, 1, kPollMilliseconds) <= 0) continue;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    ++accepted_;
    if (waitForRelease()) relay(client);
    close(client);
  }
}

void HeldRelay::relay(int client) {
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const auto address = loopback(targetPort_);
  if (server < 0 ||
      connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (server >= 0) close(server);
    return;
  }
  pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
  while (!stopping_) {
    if (poll(ends, 2, kPollMilliseconds) <= 0) continue;
    // A hang-up or error also goes through forward(), whose read then reports the end and stops
    // the loop.
    if ((ends[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !forward(client, server)) break;
    if ((ends[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !forward(server, client)) break;
  }
  close(server);
}

}  // namespace testing_support
