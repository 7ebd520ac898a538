/*
 * Queues jobs and runs them on threads started as demand grows. enqueue() marks a job over the
 * limit on arrival, work() copies that mark into a thread-local while the job runs, and
 * servingOverLimit() reads it from inside the job.
 */
#include "connection_pool.h"

namespace dazz::backend {
namespace {

thread_local bool t_overLimit = false;

} // namespace

ConnectionPool::ConnectionPool(std::size_t limit, std::size_t reserve)
    : m_limit(limit)
    , m_maxThreads(limit + reserve)
{}

ConnectionPool::~ConnectionPool()
{
    shutdown();
}

void ConnectionPool::enqueue(std::function<void()> fn)
{
    {
        const std::lock_guard lock(m_mutex);
        const bool over = m_active + m_jobs.size() >= m_limit;
        m_jobs.push_back(Job{std::move(fn), over});
        // One idle worker and two queued jobs start another thread: a woken worker still counts as
        // idle until it takes its job.
        if (m_idle < m_jobs.size() && m_threads.size() < m_maxThreads && !m_stopping)
            m_threads.emplace_back([this] { work(); });
    }
    m_wake.notify_one();
}

void ConnectionPool::shutdown()
{
    std::vector<std::thread> threads;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Taken out under the lock but joined without it, since workers need the mutex to finish.
        threads.swap(m_threads);
    }
    m_wake.notify_all();
    for (auto &thread : threads)
        thread.join();
}

bool ConnectionPool::servingOverLimit()
{
    return t_overLimit;
}

void ConnectionPool::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        --m_idle;
        if (m_jobs.empty())
            return; // stopping, and every queued connection was served
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        ++m_active;
        lock.unlock();
        t_overLimit = job.overLimit;
        job.run();
        t_overLimit = false;
        lock.lock();
        --m_active;
    }
}

} // namespace dazz::backend
