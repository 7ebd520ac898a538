/*
 * Writes a file through a bare POSIX descriptor, so that each failure keeps its errno.
 * openPartFile creates or empties the file and gives the descriptor to a PosixPartFile, which owns
 * it from then on. Callers write any number of chunks and then call close once, because the
 * destructor drops a late error.
 */
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "services/collection_export/part_file_writer.h"

namespace dazz {
namespace {

class PosixPartFile final : public PartFileWriter
{
public:
    explicit PosixPartFile(int fd)
        : m_fd(fd)
    {}

    ~PosixPartFile() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    PosixPartFile(const PosixPartFile &) = delete;
    PosixPartFile &operator=(const PosixPartFile &) = delete;

    void write(const char *data, std::size_t size) override
    {
        while (size > 0) {
            // The system may take fewer bytes than offered, so the loop goes on with the rest: if
            // 5000 of 8192 are taken, 3192 remain. EINTR means a signal came before any byte was
            // written, and the same call is repeated.
            const ssize_t written = ::write(m_fd, data, size);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                throw OsFileError("writing a photo failed", errno);
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
    }

    void close() override
    {
        const int fd = m_fd;
        // Given up before closing: when close throws, the destructor must not close the number
        // again, as it may already belong to another file.
        m_fd = -1;
        // some file systems report a full disk only when the file is closed
        if (::close(fd) != 0)
            throw OsFileError("closing a photo failed", errno);
    }

private:
    int m_fd;
};

} // namespace

bool isDiskFullCode(int code)
{
    return code == ENOSPC || code == EDQUOT;
}

std::unique_ptr<PartFileWriter> openPartFile(const std::filesystem::path &path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw OsFileError("creating a photo file failed", errno);
    return std::make_unique<PosixPartFile>(fd);
}

} // namespace dazz
