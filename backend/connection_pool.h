#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

namespace dazz::backend {

// The server's workers: one thread per open connection up to `limit`, so long polls and idle
// sockets never hold up other requests. Connections beyond the limit still get a worker from
// a small reserve, marked over the limit, so they can be answered 503 at once instead of
// waiting in silence. Thread-safe; shutdown() lets queued connections finish.
class ConnectionPool final : public httplib::TaskQueue
{
public:
    ConnectionPool(std::size_t limit, std::size_t reserve);
    ~ConnectionPool() override;
    ConnectionPool(const ConnectionPool &) = delete;
    ConnectionPool &operator=(const ConnectionPool &) = delete;

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

    // Whether the connection the calling worker serves came in over the limit.
    static bool servingOverLimit();

private:
    struct Job
    {
        std::function<void()> run;
        bool overLimit = false;
    };

    void work();

    const std::size_t m_limit;
    const std::size_t m_maxThreads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0;
    std::size_t m_active = 0;
    bool m_stopping = false;
};

} // namespace dazz::backend
