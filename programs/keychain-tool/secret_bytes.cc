/*
 * Keeps a growable byte buffer that is zeroed over its whole capacity before growth, move
 * assignment or destruction frees it. readToEnd fills one from a descriptor through a stack chunk,
 * which it clears at the end.
 */
#include "programs/keychain-tool/secret_bytes.h"

#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace keychain_tool {

// The sizes are zeroed by hand, or view() would pair the source's null buffer with its old length.
SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : buffer_(std::move(other.buffer_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    wipe();
    buffer_ = std::move(other.buffer_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

SecretBytes::~SecretBytes() { wipe(); }

void SecretBytes::wipe() noexcept {
  // explicit_bzero is not optimised away although the buffer is freed right after.
  if (buffer_) explicit_bzero(buffer_.get(), capacity_);
}

void SecretBytes::append(std::string_view bytes) {
  if (size_ + bytes.size() > capacity_) {
    // At least doubles: 300 bytes into an empty buffer allocate 300, then 10 more allocate 600.
    const std::size_t capacity = std::max({size_ + bytes.size(), capacity_ * 2, std::size_t{256}});
    auto larger = std::make_unique<char[]>(capacity);
    std::copy_n(buffer_.get(), size_, larger.get());
    // Comes before capacity_ changes, since wipe() would otherwise write past the old buffer's
    // end.
    wipe();
    buffer_ = std::move(larger);
    capacity_ = capacity;
  }
  std::copy(bytes.begin(), bytes.end(), buffer_.get() + size_);
  size_ += bytes.size();
}

bool readToEnd(int fd, SecretBytes& into) {
  char chunk[4096];
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Zero is the end of input; bytes read before a failure stay in `into`.
      ok = got == 0;
      break;
    }
    into.append({chunk, static_cast<std::size_t>(got)});
  }
  explicit_bzero(chunk, sizeof chunk);
  return ok;
}

}  // namespace keychain_tool
