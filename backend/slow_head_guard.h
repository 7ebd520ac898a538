#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace dazz::backend {

// Gives every request head on the server's connections a total deadline. httplib's read
// time-out is per read, so a client that trickles a header line every few seconds keeps its
// worker for ever; this guard looks at the process's open connections to `port` a few times a
// second and shuts down the reading side of each whose head has not come whole within
// `deadline` (counted from when the connection was first seen or its last answer was sent).
// Requests between their head and their answer (long polls, uploads) are not limited here.
// Linux only (/proc/self/fd). Thread-safe; the guard's thread ends with it.
class SlowHeadGuard final
{
public:
    explicit SlowHeadGuard(std::chrono::milliseconds deadline);
    ~SlowHeadGuard();
    SlowHeadGuard(const SlowHeadGuard &) = delete;
    SlowHeadGuard &operator=(const SlowHeadGuard &) = delete;

    // Starts watching the connections to `port` on 127.0.0.1.
    void watch(int port);
    // A head from `peerPort` came whole; its request is being answered.
    void beginRequest(int peerPort);
    // The answer to `peerPort` was sent; its next head starts now.
    void endRequest(int peerPort);
    // Requests between their head and their answer.
    [[nodiscard]] std::size_t busyCount() const;

private:
    using Clock = std::chrono::steady_clock;

    void run();
    void scan();

    const std::chrono::milliseconds m_deadline;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_port = 0;
    bool m_stopping = false;
    std::set<int> m_busy;                                    // peer ports
    std::map<int, Clock::time_point> m_answered;             // peer port → last answer sent
    std::map<std::pair<int, int>, Clock::time_point> m_seen; // (fd, peer port) → head start
    std::thread m_thread;
};

} // namespace dazz::backend
