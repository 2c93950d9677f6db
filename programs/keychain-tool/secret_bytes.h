// Bytes of a password, wiped from memory when they are dropped and whenever they move to a
// larger buffer, so that no stale copy is left on the heap.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace keychain_tool {

class SecretBytes {
 public:
  SecretBytes() = default;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  SecretBytes(SecretBytes&& other) noexcept;
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  ~SecretBytes();

  void append(std::string_view bytes);
  std::string_view view() const { return {buffer_.get(), size_}; }

 private:
  void wipe() noexcept;

  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Appends everything the descriptor gives until its end; false when reading fails.
bool readToEnd(int fd, SecretBytes& into);

}  // namespace keychain_tool
