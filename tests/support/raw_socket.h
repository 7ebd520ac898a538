/*
 * Opens a TCP connection to a port on the loopback address and lets a test write raw bytes, then
 * wait within a time limit for a text or for the peer to close. Both waits append what they read
 * to one shared buffer, so text that arrived during one is still found by the other. Failures show
 * only in return values, so a test asks connected() before it relies on the rest.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dazz::test {

// A plain TCP connection to the fixture; closed when it goes.
class RawSocket
{
public:
    explicit RawSocket(int port)
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed socket() leaves a negative descriptor; connect is then skipped and m_connected
        // is false.
        m_connected =
            m_fd >= 0
            && ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    }

    ~RawSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // The descriptor has one owner; a copy would close it a second time.
    RawSocket(const RawSocket &) = delete;
    RawSocket &operator=(const RawSocket &) = delete;

    bool connected() const { return m_connected; }

    bool send(const std::string &text) const
    {
        // MSG_NOSIGNAL makes writing to a closed peer an error return instead of a SIGPIPE that
        // would end the process. A partial write counts as failure too.
        return ::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL)
               == static_cast<ssize_t>(text.size());
    }

    // Reads until `marker` arrived or `limit` passed.
    bool waitFor(const std::string &marker, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char buffer[4096];
        // Searching the whole buffer finds a marker split across two reads, and one that came
        // earlier succeeds even with a limit of zero.
        while (m_received.find(marker) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left <= std::chrono::milliseconds(0))
                return false;
            pollfd wanted{m_fd, POLLIN, 0};
            if (::poll(&wanted, 1, static_cast<int>(left.count())) <= 0)
                return false;
            const ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return false;
            m_received.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    // Reads until the server closed the connection or `limit` passed; whether it closed.
    // Looks at least once, however short the limit.
    bool waitForClose(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char buffer[4096];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd wanted{m_fd, POLLIN, 0};
            // A negative timeout would make poll wait forever, so a passed deadline becomes 0,
            // which only checks what is ready now.
            if (::poll(&wanted, 1, static_cast<int>(std::max<std::int64_t>(0, left.count()))) <= 0)
                return false;
            const ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), 0);
            // 0 is an orderly close and -1 an error such as a reset; both count as closed.
            if (n <= 0)
                return true;
            m_received.append(buffer, static_cast<std::size_t>(n));
        }
    }

    const std::string &received() const { return m_received; }

private:
    int m_fd;
    bool m_connected = false;
    std::string m_received;
};

} // namespace dazz::test
