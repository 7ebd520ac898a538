#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace dazz::updates {

// The lower-case hexadecimal SHA-256 of a file's bytes; none when it cannot be read.
std::optional<std::string> sha256OfFile(const std::filesystem::path &path);

} // namespace dazz::updates
