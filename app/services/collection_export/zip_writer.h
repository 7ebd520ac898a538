#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>

namespace dazz {

// What goes into an archive: files made in memory (compressed) and files on disk (stored as
// they are, streamed when the archive is closed). Names are UTF-8 paths inside the archive.
struct ZipContents
{
    std::vector<std::pair<std::string, QByteArray>> memoryFiles;
    std::vector<std::pair<std::string, std::filesystem::path>> diskFiles;
};

// Writes the archive at `path`, entries in the given order, mode 0644. Any thread. Throws
// OsFileError with the system's code when the file system fails (a full disk among them)
// and std::runtime_error for other failures; nothing is left at `path` after a failure.
void writeZipArchive(const std::filesystem::path &path, const ZipContents &contents);

using ZipWriter = std::function<void(const std::filesystem::path &, const ZipContents &)>;

} // namespace dazz
