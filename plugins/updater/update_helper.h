#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dazz::updates {

// What the update manager asks of dazz_update_helper, from its command line:
//   --wait-pid <pid> --package <file> --sha256 <hex> --target <installed folder>
//   [--silent] [--restart] [--restart-argument <text>]...
// --wait-pid 0 does not wait.
struct HelperOptions
{
    long long waitPid = 0; // a Windows DWORD may not fit its 32-bit long
    std::filesystem::path package;
    std::string sha256;
    std::filesystem::path target;
    bool silent = false;
    bool restart = false;
    std::vector<std::string> restartArguments;

    friend bool operator==(const HelperOptions &, const HelperOptions &) = default;
};

// None when an option is unknown, lacks its value, or a required one is missing.
std::optional<HelperOptions> parseHelperArguments(const std::vector<std::string> &arguments);

// Exit codes of the helper.
inline constexpr int kHelperInstalled = 0;
inline constexpr int kHelperFailed = 1; // the installed program was left as it was
inline constexpr int kHelperUsage = 2;

} // namespace dazz::updates
