#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dazz::backend {

// Rounds of PBKDF2-HMAC-SHA256 for new passwords. Only tests ask for fewer.
inline constexpr int kPasswordIterations = 600'000;

// A stored password: salt, derived key and the rounds it took, so the count can grow later.
struct PasswordHash
{
    std::string salt;
    std::string key;
    int iterations = kPasswordIterations;
};

// Salted, slow hash of `password`. Throws std::runtime_error when OpenSSL fails.
PasswordHash hashPassword(std::string_view password, int iterations);
// Compares in constant time.
bool verifyPassword(std::string_view password, const PasswordHash &stored);

// `count` bytes from OpenSSL's random source; throws std::runtime_error when it fails.
std::string randomBytes(std::size_t count);
std::string toHex(std::string_view bytes);
// SHA-256 of `bytes`, as lowercase hex.
std::string sha256Hex(std::string_view bytes);

} // namespace dazz::backend
