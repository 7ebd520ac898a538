/*
 * Feeds a file to OpenSSL in 64 KiB pieces, so memory use does not grow with the file, and spells
 * the digest as text. A failure to open, read or hash gives none, not a partial digest.
 */
#include <array>
#include <fstream>
#include <memory>

#include <openssl/evp.h>

#include "file_sha256.h"

namespace dazz::updates {

std::optional<std::string> sha256OfFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    std::array<char, 64 * 1024> buffer{};
    while (in) {
        in.read(buffer.data(), buffer.size());
        // The last read usually comes up short and sets the fail state, yet gcount still counts
        // its bytes, so they are hashed before the loop ends.
        if (in.gcount() > 0
            && EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(in.gcount()))
                   != 1)
            return std::nullopt;
    }
    // End of file stops the loop too; bad() singles out a read error.
    if (in.bad())
        return std::nullopt;
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1)
        return std::nullopt;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0xF];
    }
    return hex;
}

} // namespace dazz::updates
