#pragma once

#include <stdexcept>
#include <string>

namespace dazz {

// A file operation the operating system refused, with its own error code (errno on Linux,
// GetLastError on Windows). Kept free of Qt so that the Windows sources compile on their own.
class OsFileError : public std::runtime_error
{
public:
    OsFileError(const std::string &what, int code)
        : std::runtime_error(what + " (os error " + std::to_string(code) + ")")
        , m_code(code)
    {}

    int code() const { return m_code; }

private:
    int m_code;
};

// Whether the code says the disk (or the user's quota) is full: ERROR_DISK_FULL and
// ERROR_HANDLE_DISK_FULL on Windows, ENOSPC and EDQUOT on Linux.
bool isDiskFullCode(int code);

} // namespace dazz
