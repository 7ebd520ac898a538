/*
 * Hashes a file in 64 KiB pieces through the Windows CNG functions. Once the provider is open, a
 * failure clears ok instead of returning, so control reaches the release calls at the end.
 */
#include <array>
#include <fstream>

#include <windows.h>

#include "file_sha256.h"
// after windows.h, which it needs
#include <bcrypt.h>

namespace dazz::updates {

std::optional<std::string> sha256OfFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
        return std::nullopt;
    BCRYPT_HASH_HANDLE hash = nullptr;
    std::array<unsigned char, 32> digest{};
    // With a null object buffer of size 0, CNG allocates the hash object itself and
    // BCryptDestroyHash frees it.
    bool ok = BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0;
    std::array<char, 64 * 1024> buffer{};
    while (ok && in) {
        in.read(buffer.data(), buffer.size());
        if (in.gcount() > 0)
            ok = BCryptHashData(hash,
                                reinterpret_cast<PUCHAR>(buffer.data()),
                                static_cast<ULONG>(in.gcount()),
                                0)
                 == 0;
    }
    ok = ok && !in.bad() && BCryptFinishHash(hash, digest.data(), digest.size(), 0) == 0;
    // The hash is released before the provider it came from; it is still null when its creation
    // failed.
    if (hash != nullptr)
        BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!ok)
        return std::nullopt;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : digest) {
        // High half first: 0x3F becomes "3f", and 0x0A keeps its zero as "0a".
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

} // namespace dazz::updates
