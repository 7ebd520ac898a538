/*
 * Asks statvfs about the volume and multiplies free blocks by block size, both widened to 64 bits
 * first so that the product cannot overflow a 32-bit type; the folder must exist, or statvfs
 * fails.
 */
#include <cerrno>
#include <cstring>

#include <sys/statvfs.h>

#include "services/collection_export/free_disk_space.h"

namespace dazz {

std::optional<std::uint64_t> queryFreeDiskSpace(const std::filesystem::path &folder,
                                                std::string &error)
{
    struct statvfs info
    {};

    if (::statvfs(folder.c_str(), &info) != 0) {
        error = std::string("statvfs failed: ") + std::strerror(errno);
        return std::nullopt;
    }
    // f_bavail: the blocks an unprivileged user may still use
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

} // namespace dazz
