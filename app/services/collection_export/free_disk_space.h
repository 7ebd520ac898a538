#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace dazz {

// Bytes free for the calling user on the volume that holds `folder`; none when the system
// cannot tell, with the reason in `error`. Free of Qt, like every platform source here.
std::optional<std::uint64_t> queryFreeDiskSpace(const std::filesystem::path &folder,
                                                std::string &error);

} // namespace dazz
