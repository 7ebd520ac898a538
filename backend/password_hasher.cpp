/*
 * Derives salted PBKDF2-HMAC-SHA256 keys from passwords and checks passwords against them, with
 * the random bytes, hex text and digests that other code needs. The salt and round count are kept
 * beside the key, so a check repeats the same derivation with the stored values and compares the
 * results. OpenSSL failures become exceptions, which keeps them apart from the plain false of a
 * wrong password.
 */
#include "password_hasher.h"

#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace dazz::backend {
namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kKeyBytes = 32;

std::string derive(std::string_view password, std::string_view salt, int iterations)
{
    std::string key(kKeyBytes, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(password.data(),
                                     static_cast<int>(password.size()),
                                     reinterpret_cast<const unsigned char *>(salt.data()),
                                     static_cast<int>(salt.size()),
                                     iterations,
                                     EVP_sha256(),
                                     static_cast<int>(key.size()),
                                     reinterpret_cast<unsigned char *>(key.data()));
    // OpenSSL reports success as 1; going on after anything else would return a key not derived
    // from the password.
    if (ok != 1)
        throw std::runtime_error("PBKDF2 failed");
    return key;
}

} // namespace

PasswordHash hashPassword(std::string_view password, int iterations)
{
    if (iterations < 1)
        throw std::invalid_argument("PBKDF2 needs at least one round");
    PasswordHash hash;
    hash.salt = randomBytes(kSaltBytes);
    hash.iterations = iterations;
    hash.key = derive(password, hash.salt, iterations);
    return hash;
}

bool verifyPassword(std::string_view password, const PasswordHash &stored)
{
    // The size test must come before the comparison, which reads kKeyBytes bytes from both buffers
    // and would run past the end of a shorter stored key.
    if (stored.iterations < 1 || stored.key.size() != kKeyBytes)
        return false;
    const std::string key = derive(password, stored.salt, stored.iterations);
    return CRYPTO_memcmp(key.data(), stored.key.data(), key.size()) == 0;
}

std::string randomBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), static_cast<int>(count)) != 1)
        throw std::runtime_error("no random bytes from OpenSSL");
    return bytes;
}

std::string toHex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Without the unsigned cast a byte from 0x80 up could become a negative index; 0xab gives
        // digits 10 and 11, "ab".
        const auto byte = static_cast<unsigned char>(c);
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0f]);
    }
    return hex;
}

std::string sha256Hex(std::string_view bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), digest);
    return toHex(std::string_view(reinterpret_cast<const char *>(digest), sizeof digest));
}

} // namespace dazz::backend
