/*
 * Asks GetDiskFreeSpaceExW for the bytes available to the calling user, which respects quotas, and
 * leaves out the volume's totals by passing null for them.
 */
#include <windows.h>

#include "services/collection_export/free_disk_space.h"

namespace dazz {

std::optional<std::uint64_t> queryFreeDiskSpace(const std::filesystem::path &folder,
                                                std::string &error)
{
    ULARGE_INTEGER available{};
    if (::GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr) == 0) {
        error = "GetDiskFreeSpaceExW failed: error " + std::to_string(::GetLastError());
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(available.QuadPart);
}

} // namespace dazz
