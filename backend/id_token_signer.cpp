/*
 * Makes and checks HS256 tokens with a key loaded from a file, which is created on first use. The
 * constructor loads the key once; sign joins the encoded header and payload with a dot and appends
 * their HMAC, and verify recomputes that HMAC over the text it received before it parses anything.
 * Both rest on the base64url pair, which works without padding and accepts one spelling per value.
 * A token that fails a check gives nullopt, while trouble with the key file or OpenSSL throws.
 */
#include "id_token_signer.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/stat.h>
#include <unistd.h>

#include "password_hasher.h"

namespace dazz::backend {
namespace {

constexpr std::size_t kSecretBytes = 32;
constexpr std::string_view kIssuer = "dazz-backend";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

} // namespace

std::string hmacSha256(std::string_view key, std::string_view data)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    const unsigned char *result = HMAC(EVP_sha256(),
                                       key.data(),
                                       static_cast<int>(key.size()),
                                       reinterpret_cast<const unsigned char *>(data.data()),
                                       data.size(),
                                       digest.data(),
                                       &length);
    if (!result)
        throw std::runtime_error("HMAC failed");
    return {reinterpret_cast<const char *>(digest.data()), length};
}

namespace {

std::string readAll(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// O_EXCL: of two first starts racing, one writes and the other reads what it wrote.
bool createSecretFile(const std::filesystem::path &file)
{
    // Mode 0600 applies from the moment the file exists, so there is no time at which other users
    // could open it.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw std::runtime_error("cannot create " + file.string() + ": " + std::strerror(errno));
    }
    const std::string secret = randomBytes(kSecretBytes);
    const bool written =
        ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size());
    // A failed close can be the first news of a failed write, so it counts as one. The file is
    // then removed, since a short one left behind would be found and refused by the next start.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        std::filesystem::remove(file);
        throw std::runtime_error("cannot write " + file.string());
    }
    return true;
}

} // namespace

std::string loadSecret(const std::filesystem::path &file)
{
    createSecretFile(file);
    // a secret readable by others is no secret; an older file is narrowed to the owner
    std::filesystem::permissions(file,
                                 std::filesystem::perms::owner_read
                                     | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
    std::string secret = readAll(file);
    // A longer file is accepted, and all of its bytes become the key.
    if (secret.size() < kSecretBytes)
        throw std::runtime_error("the secret in " + file.string() + " is too short");
    return secret;
}

std::string base64UrlEncode(std::string_view bytes)
{
    std::string out;
    // Rounds up to whole groups of four: 32 bytes reserve 44 characters and use 43, as no padding
    // is written.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const auto n = (std::uint32_t(std::uint8_t(bytes[i])) << 16)
                       | (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8)
                       | std::uint8_t(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The missing bytes count as zero. The single byte 0xff gives the indexes 63 and 48, so
        // "_w"; two bytes give three characters.
        std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (rest == 2)
            n |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        if (rest == 2)
            out += kAlphabet[(n >> 6) & 63];
    }
    return out;
}

// "_w" decodes to 0xff with four zero bits left over; "_x" would give the same byte but leaves
// 0001 and is refused.
std::optional<std::string> base64UrlDecode(std::string_view text)
{
    // One character over a group of four holds 6 bits, too few for a byte, so base64UrlEncode
    // yields no text of that length.
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const char *found = std::strchr(kAlphabet, c);
        // strchr also finds the terminator of kAlphabet, so a zero byte in the text has to be
        // refused by itself.
        if (!found || c == '\0')
            return std::nullopt;
        buffer = (buffer << 6) | std::uint32_t(found - kAlphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xff);
        }
    }
    // leftover bits must be zero, so that each token has one spelling only
    if (bits > 0 && (buffer & ((1u << bits) - 1)) != 0)
        return std::nullopt;
    return out;
}

IdTokenSigner::IdTokenSigner(const std::filesystem::path &secretFile)
    : m_secret(loadSecret(secretFile))
{}

std::string IdTokenSigner::sign(const IdTokenClaims &claims) const
{
    const nlohmann::ordered_json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    const nlohmann::ordered_json payload = {
        {"iss", kIssuer},
        {"sub", claims.uid},
        {"user_id", claims.uid},
        {"email", claims.email},
        {"iat", claims.issuedAt},
        {"exp", claims.expiresAt},
        {"gen", claims.generation},
        {"firebase", {{"sign_in_provider", "password"}}},
    };
    const std::string signingInput =
        base64UrlEncode(header.dump()) + '.' + base64UrlEncode(payload.dump());
    return signingInput + '.' + base64UrlEncode(hmacSha256(m_secret, signingInput));
}

std::optional<IdTokenClaims> IdTokenSigner::verify(std::string_view token, std::int64_t now) const
{
    const auto firstDot = token.find('.');
    const auto lastDot = token.rfind('.');
    // Both dots must exist and differ. A third dot would end up in the payload part, which
    // base64UrlDecode refuses.
    if (firstDot == std::string_view::npos || firstDot == lastDot)
        return std::nullopt;
    const std::string_view signingInput = token.substr(0, lastDot);
    const auto signature = base64UrlDecode(token.substr(lastDot + 1));
    const std::string expected = hmacSha256(m_secret, signingInput);
    // CRYPTO_memcmp takes the same time wherever the bytes differ, and it needs equal lengths,
    // hence the size check before it.
    if (!signature || signature->size() != expected.size()
        || CRYPTO_memcmp(signature->data(), expected.data(), expected.size()) != 0) {
        return std::nullopt;
    }
    const auto headerText = base64UrlDecode(token.substr(0, firstDot));
    const auto payloadText = base64UrlDecode(signingInput.substr(firstDot + 1));
    if (!headerText || !payloadText)
        return std::nullopt;
    const auto header = nlohmann::json::parse(*headerText, nullptr, false);
    const auto payload = nlohmann::json::parse(*payloadText, nullptr, false);
    if (!header.is_object() || header.value("alg", "") != "HS256" || !payload.is_object())
        return std::nullopt;
    // at and get throw on a missing or mistyped claim, and the catch turns that into nullopt.
    try {
        IdTokenClaims claims;
        if (payload.at("iss").get<std::string>() != kIssuer)
            return std::nullopt;
        claims.uid = payload.at("sub").get<std::string>();
        claims.email = payload.at("email").get<std::string>();
        claims.issuedAt = payload.at("iat").get<std::int64_t>();
        claims.expiresAt = payload.at("exp").get<std::int64_t>();
        claims.generation = payload.at("gen").get<std::int64_t>();
        // The expiry second itself is too late: with expiresAt 1000, a now of 999 passes and 1000
        // does not. The generation is handed back without a comparison, which is left to the
        // caller.
        if (claims.uid.empty() || now >= claims.expiresAt)
            return std::nullopt;
        return claims;
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

} // namespace dazz::backend
