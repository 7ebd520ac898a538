#include "slow_head_guard.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace dazz::backend {
namespace {

// Often enough that a cut comes soon after its deadline, rarely enough to cost nothing.
constexpr std::chrono::milliseconds kScanInterval{100};

std::optional<int> portOf(const sockaddr_in &address)
{
    if (address.sin_family != AF_INET)
        return std::nullopt;
    return static_cast<int>(ntohs(address.sin_port));
}

// The peer port of `fd` when it is a connection accepted on `port`.
std::optional<int> peerOnPort(int fd, int port)
{
    struct stat info = {};
    if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
        return std::nullopt;
    int listening = 0;
    socklen_t length = sizeof(listening);
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || listening)
        return std::nullopt;
    sockaddr_in local{};
    socklen_t localLength = sizeof(local);
    sockaddr_in peer{};
    socklen_t peerLength = sizeof(peer);
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLength) != 0
        || portOf(local) != port
        || getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0)
        return std::nullopt;
    return portOf(peer);
}

} // namespace

SlowHeadGuard::SlowHeadGuard(std::chrono::milliseconds deadline)
    : m_deadline(deadline)
    , m_thread([this] { run(); })
{}

SlowHeadGuard::~SlowHeadGuard()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void SlowHeadGuard::watch(int port)
{
    const std::lock_guard lock(m_mutex);
    m_port = port;
}

void SlowHeadGuard::beginRequest(int peerPort)
{
    const std::lock_guard lock(m_mutex);
    m_busy.insert(peerPort);
}

void SlowHeadGuard::endRequest(int peerPort)
{
    const std::lock_guard lock(m_mutex);
    m_busy.erase(peerPort);
    m_answered[peerPort] = Clock::now();
}

std::size_t SlowHeadGuard::busyCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_busy.size();
}

void SlowHeadGuard::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_wake.wait_for(lock, kScanInterval, [this] { return m_stopping; }))
            return;
        if (m_port == 0)
            continue;
        lock.unlock();
        scan();
        lock.lock();
    }
}

void SlowHeadGuard::scan()
{
    int port = 0;
    {
        const std::lock_guard lock(m_mutex);
        port = m_port;
    }
    // the connections open now, outside the lock: the system calls may take a moment
    std::set<std::pair<int, int>> open; // (fd, peer port)
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string name = entry.path().filename().string();
        int fd = -1;
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc())
            continue;
        if (const auto peer = peerOnPort(fd, port))
            open.emplace(fd, *peer);
    }
    const Clock::time_point now = Clock::now();
    std::vector<std::pair<int, int>> late;
    {
        const std::lock_guard lock(m_mutex);
        std::erase_if(m_seen, [&](const auto &seen) { return !open.contains(seen.first); });
        std::set<int> peers;
        for (const auto &connection : open) {
            peers.insert(connection.second);
            auto [seen, added] = m_seen.emplace(connection, now);
            if (const auto answered = m_answered.find(connection.second);
                answered != m_answered.end() && answered->second > seen->second)
                seen->second = answered->second;
            if (!m_busy.contains(connection.second) && now - seen->second > m_deadline)
                late.push_back(connection);
        }
        // a connection gone between its head and its answer is no longer busy
        std::erase_if(m_busy, [&](int peer) { return !peers.contains(peer); });
        std::erase_if(m_answered, [&](const auto &entry) { return !peers.contains(entry.first); });
    }
    // the worker still owns the socket: shutting it down ends its read, and it closes it;
    // looked at again first, as the number may have gone to a new connection meanwhile
    for (const auto &[fd, peer] : late) {
        if (peerOnPort(fd, port) == peer)
            shutdown(fd, SHUT_RDWR);
    }
}

} // namespace dazz::backend
