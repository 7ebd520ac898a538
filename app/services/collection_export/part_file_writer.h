#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>

#include "services/collection_export/os_file_error.h"

namespace dazz {

// A file being written from start to end, one chunk at a time. Throws OsFileError with the
// system's code for every failure, closing included, so a full disk is never taken for a
// whole file. The destructor closes a file left open without reporting.
class PartFileWriter
{
public:
    virtual ~PartFileWriter() = default;
    virtual void write(const char *data, std::size_t size) = 0;
    virtual void close() = 0;
};

// Creates (or empties) the file; throws OsFileError.
using PartFileOpener =
    std::function<std::unique_ptr<PartFileWriter>(const std::filesystem::path &)>;

std::unique_ptr<PartFileWriter> openPartFile(const std::filesystem::path &path);

} // namespace dazz
