// Salted password hashes for the accounts file: PBKDF2-HMAC-SHA256, so that the file never holds
// a password a reader could reuse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dev_service {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kHashLength = 32;  // the size of a SHA-256 digest
inline constexpr std::size_t kSaltLength = 16;

struct PasswordHash {
  Bytes salt;
  Bytes hash;
  int iterations = 0;
};

// A fresh random salt from OpenSSL's generator; throws std::runtime_error when it has none.
Bytes randomSalt();

// PBKDF2-HMAC-SHA256 of the password's bytes, kHashLength bytes long.
Bytes derivePasswordHash(std::string_view password, const Bytes& salt, int iterations);

PasswordHash hashPassword(std::string_view password, int iterations);

// Derives the candidate's hash and compares it with the stored one in constant time.
bool passwordMatches(std::string_view candidate, const PasswordHash& stored);

std::string toHex(const Bytes& bytes);

// The bytes spelt by an even number of hexadecimal digits of either case; nothing otherwise.
std::optional<Bytes> fromHex(std::string_view hex);

}  // namespace dev_service
