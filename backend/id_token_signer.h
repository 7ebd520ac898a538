#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dazz::backend {

// What an ID token says: whose it is and for how long. Times in seconds since the epoch.
struct IdTokenClaims
{
    std::string uid;
    std::string email;
    std::int64_t issuedAt = 0;
    std::int64_t expiresAt = 0;
    // The account's token generation; a password change moves it on and retires older tokens.
    std::int64_t generation = 0;
    bool operator==(const IdTokenClaims &) const = default;
};

// Signs and checks JWT-style ID tokens (HS256) with a secret kept in the data folder. The
// secret file is made on first start with owner-only permissions and never leaves it.
// Thread-safe once constructed.
class IdTokenSigner
{
public:
    // Loads `secretFile`, or creates it with fresh random bytes. Throws std::runtime_error when
    // the file cannot be made or read, or holds no usable secret.
    explicit IdTokenSigner(const std::filesystem::path &secretFile);

    std::string sign(const IdTokenClaims &claims) const;
    // The claims of a token this signer made that has not expired at `now`; none for a forged,
    // altered, malformed or expired one.
    std::optional<IdTokenClaims> verify(std::string_view token, std::int64_t now) const;

private:
    std::string m_secret;
};

// HMAC-SHA256 of `data` under `key`, as raw bytes. Throws std::runtime_error when OpenSSL fails.
std::string hmacSha256(std::string_view key, std::string_view data);
// The 32-byte secret in `file`, made on first use with owner-only permissions. Throws
// std::runtime_error when it cannot be made or read, or is too short.
std::string loadSecret(const std::filesystem::path &file);

std::string base64UrlEncode(std::string_view bytes);
std::optional<std::string> base64UrlDecode(std::string_view text);

} // namespace dazz::backend
