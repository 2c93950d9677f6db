/*
 * Makes and checks salted password hashes, and converts bytes to and from hexadecimal text.
 * Hashing and checking both go through derivePasswordHash, so a candidate matches only when
 * derived with the salt and iteration count kept beside the stored hash.
 */
#include "programs/brelm-dev-service/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace dev_service {

Bytes randomSalt() {
  Bytes salt(kSaltLength);
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
    throw std::runtime_error("the system's random generator is not available");
  }
  return salt;
}

Bytes derivePasswordHash(std::string_view password, const Bytes& salt, int iterations) {
  Bytes hash(kHashLength);
  // The iteration count is tested first, so OpenSSL is not called with zero or a negative one;
  // both cases end in the same exception.
  if (iterations < 1 ||
      PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(),
                        static_cast<int>(hash.size()), hash.data()) != 1) {
    throw std::runtime_error("PBKDF2-HMAC-SHA256 failed");
  }
  return hash;
}

PasswordHash hashPassword(std::string_view password, int iterations) {
  PasswordHash result;
  // A new salt for each call makes two hashes of the same password differ.
  result.salt = randomSalt();
  result.iterations = iterations;
  result.hash = derivePasswordHash(password, result.salt, iterations);
  return result;
}

bool passwordMatches(std::string_view candidate, const PasswordHash& stored) {
  const Bytes derived = derivePasswordHash(candidate, stored.salt, stored.iterations);
  // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
  // sides; a stored hash of another length is simply no match.
  return derived.size() == stored.hash.size() &&
         CRYPTO_memcmp(derived.data(), stored.hash.data(), derived.size()) == 0;
}

std::string toHex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    // High half first: 0x4f becomes "4" and then "f".
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0f]);
  }
  return hex;
}

namespace {

// Returns -1 for anything but a hexadecimal digit, which no real digit value can be.
int hexDigitValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

}  // namespace

// Empty text gives an empty vector, not nullopt; callers that need bytes must check the size. "4F"
// gives 4 << 4 | 15, that is 79.
std::optional<Bytes> fromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  Bytes bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hexDigitValue(hex[i]);
    const int low = hexDigitValue(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return bytes;
}

}  // namespace dev_service
