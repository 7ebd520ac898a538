/*
 * Writes a file through a Win32 handle, so that each failure keeps its GetLastError code.
 * openPartFile creates or empties the file and gives the handle to a WinPartFile, which owns it
 * from then on. Callers write chunks in order and finish with close, because the destructor drops
 * an error.
 */
#include <limits>

#include <windows.h>

#include "services/collection_export/part_file_writer.h"

namespace dazz {
namespace {

int lastError()
{
    return static_cast<int>(::GetLastError());
}

class WinPartFile final : public PartFileWriter
{
public:
    explicit WinPartFile(HANDLE handle)
        : m_handle(handle)
    {}

    ~WinPartFile() override
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_handle);
    }

    WinPartFile(const WinPartFile &) = delete;
    WinPartFile &operator=(const WinPartFile &) = delete;

    void write(const char *data, std::size_t size) override
    {
        while (size > 0) {
            // WriteFile counts in 32 bits while size_t may have 64, so a larger block is split: 5
            // GiB goes out as 4294967295 bytes and then the rest.
            const DWORD chunk = static_cast<DWORD>(size < std::numeric_limits<DWORD>::max()
                                                       ? size
                                                       : std::numeric_limits<DWORD>::max());
            DWORD written = 0;
            if (!::WriteFile(m_handle, data, chunk, &written, nullptr))
                throw OsFileError("writing a photo failed", lastError());
            // Advances by what was really written, not by what was offered.
            data += written;
            size -= written;
        }
    }

    void close() override
    {
        const HANDLE handle = m_handle;
        // Marked as closed before the call, so that the destructor does not close the handle a
        // second time when CloseHandle fails and this method throws.
        m_handle = INVALID_HANDLE_VALUE;
        if (!::CloseHandle(handle))
            throw OsFileError("closing a photo failed", lastError());
    }

private:
    HANDLE m_handle;
};

} // namespace

bool isDiskFullCode(int code)
{
    return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL;
}

std::unique_ptr<PartFileWriter> openPartFile(const std::filesystem::path &path)
{
    // Share mode 0 keeps others from opening the file until the handle is closed, so a reader has
    // to wait for close().
    const HANDLE handle = ::CreateFileW(
        path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw OsFileError("creating a photo file failed", lastError());
    return std::make_unique<WinPartFile>(handle);
}

} // namespace dazz
